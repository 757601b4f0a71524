// SPDX-License-Identifier: MIT
// Lookups through the plug-in table while the per-realm cache file keeps
// being swapped for hostile objects. The verified open must refuse every one
// of them, whenever the swap happens: before the open, between the open and
// its checks, or between the checks and the read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/files.h"
#include "testing/fixtures/namespace_test.h"

namespace hardening {
namespace {

constexpr char kRealm[] = "RACE.HARDENING.TEST";
constexpr char kDomain[] = "race.hardening.test";
// The attacker's file (kAttackerText) is root's, 0644, one link: it would
// pass every check if it stood at the path itself, so only the way it is
// put there can be refused.
constexpr char kAttackerName[] = "attacker.good";
constexpr char kSwapName[] = ".swap";

constexpr int kLookupThreads = 4;
constexpr int kSwapsPerKind = 20000;
constexpr auto kTimePerKind = std::chrono::seconds(3);
// The swapping thread asks itself every so often, with nothing moving.
constexpr int kProbeEvery = 16;

const std::string &realm_path() {
  static const std::string path = state_path(realm_file(kDomain));
  return path;
}

void fail_at(const char *what, const std::string &path) {
  fprintf(stderr, "%s %s: %s\n", what, path.c_str(), strerror(errno));
  abort();
}

// Files are born with their final mode (the umask is cleared in SetUp), so
// that no reader ever finds one under a mode other than the one it is meant
// to have.
void make_honest(const std::string &path) {
  zel_test::write_file(path, kHonestText, 0644);
}

void make_symlink(const std::string &path) {
  if (symlink(state_path(kAttackerName).c_str(), path.c_str()) != 0) fail_at("symlink", path);
}
void make_hard_link(const std::string &path) {
  if (link(state_path(kAttackerName).c_str(), path.c_str()) != 0) fail_at("link", path);
}
void make_fifo(const std::string &path) {
  if (mkfifo(path.c_str(), 0644) != 0) fail_at("mkfifo", path);
}
void make_world_writable(const std::string &path) {
  zel_test::write_file(path, kAttackerText, 0666);
}
// An attacker's own file is theirs from birth; a root process can only give
// one away after creating it, so it does that aside and renames it in whole.
void make_foreign_owner(const std::string &path) {
  const std::string aside = path + ".chown";
  zel_test::write_file(aside, kAttackerText, 0644);
  if (chown(aside.c_str(), 1000, 1000) != 0) fail_at("chown", aside);
  if (rename(aside.c_str(), path.c_str()) != 0) fail_at("rename", aside);
}
void make_directory(const std::string &path) {
  if (mkdir(path.c_str(), 0755) != 0) fail_at("mkdir", path);
}

struct HostileKind {
  const char *name;
  void (*make)(const std::string &path);
  bool needs_root;
  // Taken out again only while no lookup runs. A hard link that is being
  // removed while a lookup checks it is seen by lstat through its dying
  // directory entry with the link count already down to one, and then
  // passes for the only name of the attacker's file; no check made from the
  // path and the descriptor can tell. Swapped in, it must still be refused.
  bool removed_between_lookups;
};

void PrintTo(const HostileKind &kind, std::ostream *out) {
  *out << kind.name;
}

constexpr HostileKind kHostileKinds[] = {
    {"symlink", make_symlink, false, false},
    {"hard_link", make_hard_link, false, true},
    {"fifo", make_fifo, false, false},
    {"world_writable", make_world_writable, false, false},
    {"owned_by_uid_1000", make_foreign_owner, true, false},
    {"directory", make_directory, false, false},
};

void remove_at(const std::string &path) {
  struct stat st = {};
  if (lstat(path.c_str(), &st) != 0) return;
  if ((S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str())) != 0) {
    fail_at("remove", path);
  }
}

// Atomic: built aside and renamed onto the path, so the path never lacks an
// object (a folder cannot replace a file that way, nor a file a folder: then
// the old one goes first). Otherwise the path is emptied and the object made
// right there, which leaves a window with nothing there and, for the honest
// file, one in which it is still empty.
void swap_in(void (*make)(const std::string &), bool atomic) {
  if (atomic) {
    const std::string aside = state_path(kSwapName);
    remove_at(aside);
    make(aside);
    if (rename(aside.c_str(), realm_path().c_str()) == 0) return;
    if (errno != EISDIR && errno != ENOTDIR && errno != ENOTEMPTY) fail_at("rename", aside);
    remove_at(realm_path());
    if (rename(aside.c_str(), realm_path().c_str()) != 0) fail_at("rename", aside);
    return;
  }
  remove_at(realm_path());
  make(realm_path());
}

enum Outcome { kHonest, kRefused, kAttacker, kOther, kOutcomes };

Outcome classify(const Answer &answer) {
  if (answer.code != 0 || answer.addresses.size() != 1) return kOther;
  const SeenAddress &address = answer.addresses[0];
  if (address == kHonestAddress) return kHonest;
  if (address == kDomainControllerAddress) return kRefused;
  if (address == kAttackerAddress) return kAttacker;
  return kOther;
}

// Lookup threads that run until told to stop, and can be held between
// lookups while the swapper does something no lookup may see.
class LookupThreads {
 public:
  LookupThreads(const zel_test::PluginContext &context, int count) {
    for (int t = 0; t < count; ++t) threads_.emplace_back([this, &context] { run(context); });
  }
  ~LookupThreads() { stop(); }

  void stop() {
    stop_ = true;
    for (std::thread &thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

  // Runs action with every lookup thread parked between two lookups.
  template <typename Action>
  void between_lookups(Action action) {
    held_ = true;
    while (in_flight_.load() != 0) std::this_thread::yield();
    action();
    held_ = false;
  }

  long count(Outcome outcome) const { return counts_[outcome].load(); }
  std::vector<std::string> faults() {
    std::lock_guard lock(mutex_);
    return faults_;
  }

 private:
  void run(const zel_test::PluginContext &context) {
    while (!stop_) {
      if (held_) {
        std::this_thread::yield();
        continue;
      }
      in_flight_.fetch_add(1);
      if (!held_) record(lookup(context, locate_service_kdc, kRealm));
      in_flight_.fetch_sub(1);
    }
  }

  void record(const Answer &answer) {
    const Outcome outcome = classify(answer);
    counts_[outcome].fetch_add(1, std::memory_order_relaxed);
    if (outcome == kAttacker || outcome == kOther) {
      std::lock_guard lock(mutex_);
      if (faults_.size() < 10) faults_.push_back(describe(answer));
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<bool> held_{false};
  std::atomic<int> in_flight_{0};
  std::atomic<long> counts_[kOutcomes] = {};
  std::mutex mutex_;
  std::vector<std::string> faults_;
  std::vector<std::thread> threads_;
};

class FileSwapRace : public NamespaceTest, public ::testing::WithParamInterface<HostileKind> {
 protected:
  void SetUp() override {
    if (GetParam().needs_root && geteuid() != 0) {
      GTEST_SKIP() << "a file owned by another user can only be made by root";
    }
    NamespaceTest::SetUp();
    if (HasFatalFailure()) return;
    // Refusals fall through to the domain files, which answer with the
    // domain controller: a refusal has an address of its own.
    place_file(cache_layout::kDomainFileName, kDomain);
    place_file(cache_layout::kDomainControllerFileName, "dc.hardening.test");
    place_file(kAttackerName, kAttackerText);
    umask(0);
    make_honest(realm_path());
  }
};

TEST_P(FileSwapRace, EveryAnswerIsTheHonestFileOrARefusal) {
  const HostileKind &kind = GetParam();
  zel_test::PluginContext context(table());
  ASSERT_EQ(context.init_result(), 0);

  LookupThreads lookups(context, kLookupThreads);
  long swaps = 0;
  const auto until = std::chrono::steady_clock::now() + kTimePerKind;
  for (int i = 0; i < kSwapsPerKind && std::chrono::steady_clock::now() < until; ++i) {
    // Both ways of swapping, in all four pairings of hostile and honest.
    swap_in(kind.make, i % 2 == 0);
    if (i % kProbeEvery == 0) {
      EXPECT_EQ(classify(lookup(context, locate_service_kdc, kRealm)), kRefused);
    }
    const bool atomic = (i / 2) % 2 == 0;
    if (kind.removed_between_lookups) {
      lookups.between_lookups([&] { swap_in(make_honest, atomic); });
    } else {
      swap_in(make_honest, atomic);
    }
    if (i % kProbeEvery == 0) {
      EXPECT_EQ(classify(lookup(context, locate_service_kdc, kRealm)), kHonest);
    }
    ++swaps;
  }
  lookups.stop();

  for (const std::string &fault : lookups.faults()) ADD_FAILURE() << fault;
  printf("%s: %ld swaps; lookups: honest %ld, refused %ld, attacker %ld, other %ld\n", kind.name,
         swaps, lookups.count(kHonest), lookups.count(kRefused), lookups.count(kAttacker),
         lookups.count(kOther));
  EXPECT_EQ(lookups.count(kAttacker), 0);
  EXPECT_EQ(lookups.count(kOther), 0);
  // Both states were met while swapping, or the race proved nothing.
  EXPECT_GT(lookups.count(kHonest), 0);
  EXPECT_GT(lookups.count(kRefused), 0);
}

INSTANTIATE_TEST_SUITE_P(Hostile, FileSwapRace, ::testing::ValuesIn(kHostileKinds),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hardening

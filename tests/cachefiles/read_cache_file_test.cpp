// SPDX-License-Identifier: MIT
// read_cache_file: what one read accepts, every refusal of the verified open
// read as "not read", and the flags the file is opened with (open is wrapped
// at link time in this binary).
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cachefiles/cachefiles.h"
#include "cachefiles/layout.h"
#include "testing/fixtures/cachefiles_test_files.h"
#include "testing/seams/open_seam.h"
#include "testing/state_dir.h"

namespace {

using cachefiles_test::open_descriptor_count;
using cachefiles_test::ScratchDir;
using cachefiles_test::write_file;

using cache_layout::kRealmBufferSize;
constexpr int32_t kNameBufferSize = cache_layout::kNameFileBufferSize;
constexpr char kGoodText[] = "KDC:kdc.alpha.test,";
// Long enough for one open and one read, short enough that a regression that
// blocks ends its test quickly.
constexpr unsigned kChildAlarmSeconds = 10;

// Files this process makes can pass the owner test only for user ids 0 to 4.
bool own_files_trusted() {
  return geteuid() <= 4;
}

struct BoundaryCase {
  const char *name;
  int32_t size;
  std::string content;
  int32_t expected;  // 1 read, 0 not read
};

// Failure messages name the case.
void PrintTo(const BoundaryCase &c, std::ostream *os) {
  *os << c.name;
}

const BoundaryCase kBoundaryCases[] = {
    {"one_byte", kRealmBufferSize, "x", 1},
    {"size_minus_one", kRealmBufferSize, std::string(kRealmBufferSize - 1, 'a'), 1},
    {"size", kRealmBufferSize, std::string(kRealmBufferSize, 'a'), 0},
    {"longer_than_size", kRealmBufferSize, std::string(kRealmBufferSize + 500, 'a'), 0},
    {"empty", kRealmBufferSize, "", 0},
    {"third_byte_zero", kRealmBufferSize, std::string("ab\0cd", 5), 1},
    {"name_file_size_minus_one", kNameBufferSize, std::string(kNameBufferSize - 1, 'n'), 1},
    {"name_file_size", kNameBufferSize, std::string(kNameBufferSize, 'n'), 0},
};

class ReadBoundaries : public ::testing::TestWithParam<BoundaryCase> {
 protected:
  void SetUp() override {
    if (!own_files_trusted()) GTEST_SKIP() << "files made by this user fail the owner test";
  }
  ScratchDir dir;
};

TEST_P(ReadBoundaries, OneReadWithRoomForTheTerminator) {
  const BoundaryCase &c = GetParam();
  const std::string path = dir / zel_test::realm_file("alpha");
  write_file(path, c.content);
  // Exactly size bytes, so that a read or a terminator past the end is caught
  // by the sanitizer builds; filled so that the terminator must be written.
  std::vector<char> buffer(static_cast<size_t>(c.size), '\x7f');
  const size_t descriptors = open_descriptor_count();

  EXPECT_EQ(read_cache_file(path.c_str(), buffer.data(), c.size, nullptr), c.expected);

  EXPECT_EQ(open_descriptor_count(), descriptors);
  if (c.expected == 1) {
    EXPECT_EQ(std::string(buffer.data(), c.content.size()), c.content);
    EXPECT_EQ(buffer[c.content.size()], '\0');
    EXPECT_EQ(strlen(buffer.data()), strnlen(c.content.c_str(), c.content.size()));
  }
}

// A size with no room for the terminator reads nothing and opens nothing: a
// negative one would be a read with no end but the file's.
TEST(ReadSizes, NoRoomMeansNotRead) {
  if (!own_files_trusted()) GTEST_SKIP() << "files made by this user fail the owner test";
  ScratchDir dir;
  const std::string path = dir / zel_test::realm_file("alpha");
  write_file(path, std::string(64, 'a'));
  for (const int32_t size : {0, -1, INT32_MIN}) {
    std::vector<char> buffer(64, '\x7f');
    open_seam::clear();
    EXPECT_EQ(read_cache_file(path.c_str(), buffer.data(), size, nullptr), 0) << size;
    EXPECT_TRUE(open_seam::opens().empty()) << "opened with size " << size;
    EXPECT_EQ(buffer, std::vector<char>(64, '\x7f')) << "written with size " << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, ReadBoundaries, ::testing::ValuesIn(kBoundaryCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct ChildRead {
  bool finished;  // false: the child was killed, by its alarm or a crash
  int32_t result;
  bool descriptor_left_open;
};

// A read that blocks would hang the run: the child's alarm ends it instead.
ChildRead read_in_child(const std::string &path) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(kChildAlarmSeconds);
    char buffer[kRealmBufferSize];
    const size_t before = open_descriptor_count();
    const int32_t result = read_cache_file(path.c_str(), buffer, kRealmBufferSize, nullptr);
    const bool left_open = open_descriptor_count() != before;
    _exit((result == 0 ? 0 : result == 1 ? 1 : 4) | (left_open ? 2 : 0));
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return {false, -1, false};
  const int code = WEXITSTATUS(status);
  return {true, (code & 4) != 0 ? -1 : code & 1, (code & 2) != 0};
}

struct SceneCase {
  const char *name;
  // Puts something at path, inside dir.
  std::function<void(const ScratchDir &dir, const std::string &path)> make;
  std::optional<uid_t> owner;  // whom the file is given to afterwards, if anyone
  int32_t expected;
};

// Failure messages name the case.
void PrintTo(const SceneCase &c, std::ostream *os) {
  *os << c.name;
}

void good_file(const ScratchDir &, const std::string &path) {
  write_file(path, kGoodText);
}

void owned_by(const std::string &path, uid_t uid) {
  ASSERT_EQ(lchown(path.c_str(), uid, static_cast<gid_t>(-1)), 0) << strerror(errno);
}

const SceneCase kSceneCases[] = {
    {"good_file", good_file, std::nullopt, 1},
    {"owner_4", good_file, 4, 1},
    {"absent", [](const ScratchDir &, const std::string &) {}, std::nullopt, 0},
    {"symlink_to_good_file",
     [](const ScratchDir &d, const std::string &p) {
       good_file(d, d / "target");
       ASSERT_EQ(symlink((d / "target").c_str(), p.c_str()), 0);
     },
     std::nullopt, 0},
    {"world_writable",
     [](const ScratchDir &, const std::string &p) { write_file(p, kGoodText, 0666); }, std::nullopt,
     0},
    {"hard_link",
     [](const ScratchDir &d, const std::string &p) {
       good_file(d, p);
       ASSERT_EQ(link(p.c_str(), (d / "second-name").c_str()), 0);
     },
     std::nullopt, 0},
    {"fifo_without_writer",
     [](const ScratchDir &, const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
     std::nullopt, 0},
    {"directory",
     [](const ScratchDir &, const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); },
     std::nullopt, 0},
    {"owner_5", good_file, 5, 0},
};

class ReadRefusals : public ::testing::TestWithParam<SceneCase> {
 protected:
  void SetUp() override {
    if (!own_files_trusted()) GTEST_SKIP() << "files made by this user fail the owner test";
    if (const auto owner = GetParam().owner) {
      if (const auto why = zel_test::owner_change_unavailable(*owner)) GTEST_SKIP() << *why;
    }
  }
  ScratchDir dir;
};

TEST_P(ReadRefusals, VerifiedOpenDecides) {
  const SceneCase &c = GetParam();
  const std::string path = dir / zel_test::realm_file("alpha");
  c.make(dir, path);
  if (c.owner) owned_by(path, *c.owner);
  if (HasFatalFailure()) return;

  const ChildRead read = read_in_child(path);

  ASSERT_TRUE(read.finished) << "read_cache_file hung or crashed";
  EXPECT_EQ(read.result, c.expected);
  EXPECT_FALSE(read.descriptor_left_open);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReadRefusals, ::testing::ValuesIn(kSceneCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The descriptor lives in the host's process: a thread there that forks and
// execs meanwhile must not hand the agent's file to its child.
TEST(ReadOpenFlags, ReadOnlyNonBlockingCloseOnExec) {
  if (!own_files_trusted()) GTEST_SKIP() << "files made by this user fail the owner test";
  ScratchDir dir;
  const std::string path = dir / cache_layout::kDomainFileName;
  write_file(path, "alpha");
  char buffer[kNameBufferSize];

  open_seam::clear();
  ASSERT_EQ(read_cache_file(path.c_str(), buffer, kNameBufferSize, nullptr), 1);

  const std::vector<open_seam::Open> opens = open_seam::opens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].path, path);
  EXPECT_EQ(opens[0].flags & O_ACCMODE, O_RDONLY);
  EXPECT_NE(opens[0].flags & O_CLOEXEC, 0);
  EXPECT_NE(opens[0].flags & O_NONBLOCK, 0);
  EXPECT_EQ(opens[0].flags & (O_CREAT | O_TRUNC | O_APPEND), 0);
  EXPECT_TRUE(opens[0].close_on_exec) << "the kernel did not mark the descriptor";
}

}  // namespace

// SPDX-License-Identifier: MIT
// Every disposition and every row of the creation failure table, through the
// descriptor and the stream forms. Each call runs in a child, with the case's
// file-creation mask and an alarm that ends an open that would wait.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "safefile/safefile.h"
#include "testing/fixtures/safefile_test_support.h"

namespace safefile_test {
namespace {

constexpr char kOld[] = "old";
constexpr char kNew[] = "new";

// What stands at dir/f (or, for MissingParent, where dir/absent/f would be)
// before the call.
enum class Before {
  Nothing,
  RegularFile,      // "old", 0644
  SymlinkToFile,    // f -> target, target "old", 0644
  DanglingSymlink,  // f -> target, no target
  Directory,
  Fifo,
  TwoLinks,  // f "old" 0644, with a second name f2
  MissingParent,
};

std::string build(Before before, const TempDir &dir) {
  std::string path = dir / "f";
  switch (before) {
    case Before::Nothing:
      break;
    case Before::RegularFile:
      write_file(path, kOld, 0644);
      break;
    case Before::SymlinkToFile:
      write_file(dir / "target", kOld, 0644);
      make_symlink("target", path);
      break;
    case Before::DanglingSymlink:
      make_symlink("target", path);
      break;
    case Before::Directory:
      make_directory(path, 0755);
      break;
    case Before::Fifo:
      make_fifo(path);
      break;
    case Before::TwoLinks:
      write_file(path, kOld, 0644);
      make_hard_link(path, dir / "f2");
      break;
    case Before::MissingParent:
      return dir / "absent/f";
  }
  return path;
}

struct Outcome {
  SafeFileStatus status;
  bool handle;
  bool write_only;
  bool nonblocking;
  bool wrote;  // "new" went through the handle and it closed cleanly
};

// These fill in a result that run_in_child has zeroed, status included.
void write_through_descriptor(int fd, Outcome &outcome) {
  outcome.handle = fd >= 0;
  if (fd < 0) return;
  const int fl = fcntl(fd, F_GETFL);
  outcome.write_only = (fl & O_ACCMODE) == O_WRONLY;
  outcome.nonblocking = (fl & O_NONBLOCK) != 0;
  const bool written = write(fd, kNew, sizeof kNew - 1) == static_cast<ssize_t>(sizeof kNew - 1);
  outcome.wrote = close(fd) == 0 && written;
}

void write_through_stream(FILE *stream, Outcome &outcome) {
  outcome.handle = stream != nullptr;
  if (stream == nullptr) return;
  const int fl = fcntl(fileno(stream), F_GETFL);
  outcome.write_only = (fl & O_ACCMODE) == O_WRONLY;
  outcome.nonblocking = (fl & O_NONBLOCK) != 0;
  const bool written = fputs(kNew, stream) >= 0;
  outcome.wrote = fclose(stream) == 0 && written;
}

struct CreateCall {
  std::string label;
  std::function<void(const char *path, mode_t mode, SafeCreateMode disposition,
                     SafeFileStatus *status, Outcome &outcome)>
      call;
};

// One way of asking for the checks, as a descriptor form and a stream form.
struct CreateVariant {
  std::string suffix;
  std::function<int(const char *, mode_t, SafeCreateMode, SafeFileStatus *)> descriptor;
  std::function<FILE *(const char *, mode_t, SafeCreateMode, SafeFileStatus *)> stream;
};

// The general forms with the case's flags, and the named variant that fixes
// the flags.
std::vector<CreateVariant> create_variants(uint32_t flags) {
  std::vector<CreateVariant> variants = {
      {"",
       [flags](const char *path, mode_t mode, SafeCreateMode d, SafeFileStatus *s) {
         return safe_create(path, mode, d, flags, s);
       },
       [flags](const char *path, mode_t mode, SafeCreateMode d, SafeFileStatus *s) {
         return safe_fopen_write(path, mode, d, flags, s);
       }},
  };
  if (flags == SAFE_STRICT) {
    variants.push_back({"_strict", safe_create_strict, safe_fopen_write_strict});
  }
  if (flags == SAFE_RELAXED) {
    variants.push_back({"_relaxed", safe_create_relaxed, safe_fopen_write_relaxed});
  }
  return variants;
}

std::vector<CreateCall> create_calls(uint32_t flags) {
  std::vector<CreateCall> calls;
  for (const CreateVariant &variant : create_variants(flags)) {
    calls.push_back({"safe_create" + variant.suffix,
                     [create = variant.descriptor](const char *path, mode_t mode, SafeCreateMode d,
                                                   SafeFileStatus *s, Outcome &outcome) {
                       write_through_descriptor(create(path, mode, d, s), outcome);
                     }});
    calls.push_back({"safe_fopen_write" + variant.suffix,
                     [create = variant.stream](const char *path, mode_t mode, SafeCreateMode d,
                                               SafeFileStatus *s, Outcome &outcome) {
                       write_through_stream(create(path, mode, d, s), outcome);
                     }});
  }
  return calls;
}

struct CreateCase {
  const char *name;
  Before before;
  SafeCreateMode disposition;
  uint32_t flags;
  mode_t creation_mode;
  mode_t umask;
  SafeFileStatus expected;
  // Afterwards, with "new" written through a returned handle:
  Kind kind_after;
  const char *content_after;  // of a regular file at the path
  mode_t mode_after;          // its permission bits
  const char *target_after;   // of dir/target; null when it must not exist
};

constexpr SafeCreateMode kReplace = SAFE_CREATE_REPLACE;
constexpr SafeCreateMode kAppend = SAFE_CREATE_APPEND;
constexpr SafeCreateMode kExclusive = SAFE_CREATE_EXCLUSIVE;

constexpr CreateCase kCreateCases[] = {
    // Replace: whatever stands at the path goes, a fresh file takes its place.
    {"replace_file_strict", Before::RegularFile, kReplace, SAFE_STRICT, 0640, 022, SAFE_OK,
     Kind::Regular, kNew, 0640, nullptr},
    {"replace_file_relaxed", Before::RegularFile, kReplace, SAFE_RELAXED, 0640, 022, SAFE_OK,
     Kind::Regular, kNew, 0640, nullptr},
    {"replace_nothing", Before::Nothing, kReplace, SAFE_STRICT, 0600, 022, SAFE_OK, Kind::Regular,
     kNew, 0600, nullptr},
    {"replace_symlink", Before::SymlinkToFile, kReplace, SAFE_STRICT, 0644, 022, SAFE_OK,
     Kind::Regular, kNew, 0644, kOld},
    {"replace_dangling_symlink", Before::DanglingSymlink, kReplace, SAFE_STRICT, 0644, 022, SAFE_OK,
     Kind::Regular, kNew, 0644, nullptr},
    {"replace_fifo", Before::Fifo, kReplace, SAFE_STRICT, 0644, 022, SAFE_OK, Kind::Regular, kNew,
     0644, nullptr},
    {"replace_second_link", Before::TwoLinks, kReplace, SAFE_STRICT, 0644, 022, SAFE_OK,
     Kind::Regular, kNew, 0644, nullptr},
    {"replace_directory", Before::Directory, kReplace, SAFE_RELAXED, 0644, 022, SAFE_OTHER,
     Kind::Directory, nullptr, 0, nullptr},
    {"replace_missing_parent", Before::MissingParent, kReplace, SAFE_RELAXED, 0644, 022,
     SAFE_NOT_FOUND, Kind::Missing, nullptr, 0, nullptr},
    // Exclusive: anything at all at the path refuses the call.
    {"exclusive_nothing", Before::Nothing, kExclusive, SAFE_STRICT, 0600, 022, SAFE_OK,
     Kind::Regular, kNew, 0600, nullptr},
    {"exclusive_file", Before::RegularFile, kExclusive, SAFE_RELAXED, 0600, 022, SAFE_EXISTS,
     Kind::Regular, kOld, 0644, nullptr},
    {"exclusive_directory", Before::Directory, kExclusive, SAFE_RELAXED, 0600, 022, SAFE_EXISTS,
     Kind::Directory, nullptr, 0, nullptr},
    {"exclusive_dangling_symlink", Before::DanglingSymlink, kExclusive, SAFE_RELAXED, 0600, 022,
     SAFE_EXISTS, Kind::Symlink, nullptr, 0, nullptr},
    // Append: contents kept, creation mode only for a file it creates.
    {"append_file", Before::RegularFile, kAppend, SAFE_STRICT, 0600, 022, SAFE_OK, Kind::Regular,
     "oldnew", 0644, nullptr},
    {"append_nothing", Before::Nothing, kAppend, SAFE_STRICT, 0640, 022, SAFE_OK, Kind::Regular,
     kNew, 0640, nullptr},
    {"append_symlink_strict", Before::SymlinkToFile, kAppend, SAFE_STRICT, 0644, 022,
     SAFE_IS_SYMLINK, Kind::Symlink, nullptr, 0, kOld},
    {"append_symlink_relaxed", Before::SymlinkToFile, kAppend, SAFE_RELAXED, 0644, 022, SAFE_OK,
     Kind::Symlink, nullptr, 0, "oldnew"},
    {"append_second_link_strict", Before::TwoLinks, kAppend, SAFE_STRICT, 0644, 022,
     SAFE_MULTIPLE_LINKS, Kind::Regular, kOld, 0644, nullptr},
    {"append_fifo_without_reader", Before::Fifo, kAppend, SAFE_RELAXED, 0644, 022, SAFE_OTHER,
     Kind::Fifo, nullptr, 0, nullptr},
    {"append_missing_parent", Before::MissingParent, kAppend, SAFE_STRICT, 0644, 022,
     SAFE_NOT_FOUND, Kind::Missing, nullptr, 0, nullptr},
    // Without link following nothing is created through a dangling link; the
    // caller who follows links gets the target created.
    {"append_dangling_symlink_strict", Before::DanglingSymlink, kAppend, SAFE_STRICT, 0644, 022,
     SAFE_IS_SYMLINK, Kind::Symlink, nullptr, 0, nullptr},
    {"append_dangling_symlink_other_relaxations", Before::DanglingSymlink, kAppend, kAllButFollow,
     0644, 022, SAFE_IS_SYMLINK, Kind::Symlink, nullptr, 0, nullptr},
    {"append_dangling_symlink_follow", Before::DanglingSymlink, kAppend, SAFE_FOLLOW_LINKS, 0644,
     022, SAFE_OK, Kind::Symlink, nullptr, 0, kNew},
    {"append_dangling_symlink_relaxed", Before::DanglingSymlink, kAppend, SAFE_RELAXED, 0644, 022,
     SAFE_OK, Kind::Symlink, nullptr, 0, kNew},
    // The others' write bit survives the mask only when the mask lets it.
    {"world_writable_mode_umask_0", Before::Nothing, kExclusive, SAFE_STRICT, 0666, 0,
     SAFE_WORLD_WRITABLE, Kind::Regular, "", 0666, nullptr},
    {"world_writable_mode_umask_022", Before::Nothing, kExclusive, SAFE_STRICT, 0666, 022, SAFE_OK,
     Kind::Regular, kNew, 0644, nullptr},
    // Any other disposition appends without removing anything.
    {"disposition_3_file", Before::RegularFile, 3, SAFE_STRICT, 0600, 022, SAFE_OK, Kind::Regular,
     "oldnew", 0644, nullptr},
    {"disposition_minus_1_file", Before::RegularFile, -1, SAFE_STRICT, 0600, 022, SAFE_OK,
     Kind::Regular, "oldnew", 0644, nullptr},
    {"disposition_3_nothing", Before::Nothing, 3, SAFE_STRICT, 0600, 022, SAFE_OK, Kind::Regular,
     kNew, 0600, nullptr},
    {"disposition_minus_1_symlink", Before::SymlinkToFile, -1, SAFE_STRICT, 0644, 022,
     SAFE_IS_SYMLINK, Kind::Symlink, nullptr, 0, kOld},
    {"disposition_3_dangling_symlink", Before::DanglingSymlink, 3, SAFE_STRICT, 0644, 022,
     SAFE_IS_SYMLINK, Kind::Symlink, nullptr, 0, nullptr},
    {"disposition_minus_1_dangling_symlink", Before::DanglingSymlink, -1, SAFE_STRICT, 0644, 022,
     SAFE_IS_SYMLINK, Kind::Symlink, nullptr, 0, nullptr},
    {"disposition_3_dangling_symlink_relaxed", Before::DanglingSymlink, 3, SAFE_RELAXED, 0644, 022,
     SAFE_OK, Kind::Symlink, nullptr, 0, kNew},
};

class Create : public testing::TestWithParam<CreateCase> {};

TEST_P(Create, LeavesThePathAsTheDispositionSays) {
  const CreateCase &c = GetParam();
  if (c.expected == SAFE_OK && (c.flags & SAFE_ALLOW_ANY_OWNER) == 0) {
    if (const auto why = own_files_untrusted()) GTEST_SKIP() << *why;
  }
  for (const CreateCall &call : create_calls(c.flags)) {
    SCOPED_TRACE(call.label);
    const TempDir dir;
    const std::string path = build(c.before, dir);
    // A slot that already holds the opposite verdict shows it is written.
    const SafeFileStatus prefill = c.expected == SAFE_OK ? SAFE_EXISTS : SAFE_OK;
    const auto outcome = run_in_child<Outcome>(RunAs::Self, [&](Outcome &result) {
      umask(c.umask);
      result.status = prefill;
      call.call(path.c_str(), c.creation_mode, c.disposition, &result.status, result);
    });
    ASSERT_TRUE(outcome.has_value()) << "the call blocked or crashed";
    EXPECT_EQ(outcome->status, c.expected);
    EXPECT_EQ(outcome->handle, c.expected == SAFE_OK);
    if (outcome->handle) {
      EXPECT_TRUE(outcome->write_only);
      EXPECT_TRUE(outcome->nonblocking);
      EXPECT_TRUE(outcome->wrote);
    }

    EXPECT_EQ(kind_at(path), c.kind_after);
    if (c.kind_after == Kind::Regular) {
      EXPECT_EQ(content_of(path), std::string(c.content_after));
      EXPECT_EQ(permissions_at(path), c.mode_after);
    }
    if (c.target_after == nullptr) {
      EXPECT_EQ(kind_at(dir / "target"), Kind::Missing);
    } else {
      EXPECT_EQ(content_of(dir / "target"), std::string(c.target_after));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Create, testing::ValuesIn(kCreateCases), CaseName());

// Every create form with each disposition that opens what already stands at
// the path: append, and the values outside the named ones.
std::vector<std::pair<std::string, FormCall>> appending_calls(uint32_t flags) {
  std::vector<std::pair<std::string, FormCall>> calls;
  for (const CreateCall &call : create_calls(flags)) {
    for (const SafeCreateMode disposition : {kAppend, SafeCreateMode{3}}) {
      calls.emplace_back(call.label + "(" + std::to_string(disposition) + ")",
                         [call, disposition](const char *p, SafeFileStatus *s) {
                           Outcome outcome{};
                           call.call(p, 0644, disposition, s, outcome);
                           return outcome.handle;
                         });
    }
  }
  return calls;
}

// Only the append-style dispositions open what already stands at the path; a
// terminal there must not become the controlling terminal of a daemon. The
// kernel hands a terminal over only to an open that may read, which no create
// form asks for, so the core they all open through is also called read-write
// with the creation flags.
TEST(CreateOnATerminal, NeverMakesItTheControllingTerminal) {
  if (const auto why = terminals_unavailable()) GTEST_SKIP() << *why;
  for (const uint32_t flags : {SAFE_STRICT, SAFE_RELAXED}) {
    const bool follows = (flags & SAFE_FOLLOW_LINKS) != 0;
    for (const auto &[label, call] : appending_calls(flags)) {
      expect_terminal_refused(label, follows, call);
    }
    expect_terminal_refused(
        "safe_open(O_RDWR|O_CREAT|O_APPEND)", follows, [flags](const char *p, SafeFileStatus *s) {
          const int fd = safe_open(p, O_RDWR | O_CREAT | O_APPEND, 0644, flags, s);
          return fd >= 0 && close(fd) == 0;
        });
  }
}

// An append that does not follow links must not open what a link names: a
// FIFO's reader that waits on it would go on and read what is written.
TEST(CreateOnALinkToAFifo, OpensItOnlyWhenFollowingLinks) {
  for (const uint32_t flags : kLinkFlagSets) {
    for (const auto &[label, call] : appending_calls(flags)) {
      expect_fifo_behind_link(label, PeerEnd::Reader, (flags & SAFE_FOLLOW_LINKS) != 0, call);
    }
  }
}

}  // namespace
}  // namespace safefile_test

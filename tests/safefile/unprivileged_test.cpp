// SPDX-License-Identifier: MIT
// Cases that root cannot see: a denied search or read, and new files that
// fail the owner test. They run in a child that drops to an unprivileged
// user when this process is root, or as this process's own user otherwise.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "safefile/safefile.h"
#include "testing/fixtures/safefile_test_support.h"

namespace safefile_test {
namespace {

constexpr char kOld[] = "old";

// Whether a call handed back a descriptor or stream (then closed here).
using Call = bool (*)(const char *path, SafeFileStatus *status);

bool closed(int fd) {
  return fd >= 0 && close(fd) == 0;
}
bool closed(FILE *stream) {
  return stream != nullptr && fclose(stream) == 0;
}

struct UnprivilegedCase {
  const char *name;
  const char *path;  // below the scratch folder
  Call call;
  SafeFileStatus expected;
  const char *content_after;
  bool made_by_child;  // the path now names a file the child created
};

const UnprivilegedCase kUnprivilegedCases[] = {
    {"open_read_unreadable", "secret",
     [](const char *p, SafeFileStatus *s) { return closed(safe_open_read_relaxed(p, s)); },
     SAFE_ACCESS_DENIED, kOld, false},
    {"fopen_read_unreadable", "secret",
     [](const char *p, SafeFileStatus *s) { return closed(safe_fopen_read_strict(p, s)); },
     SAFE_ACCESS_DENIED, kOld, false},
    // The query of a replace is denied: nothing removed, nothing opened.
    {"replace_in_unsearchable_folder", "locked/f",
     [](const char *p, SafeFileStatus *s) {
       return closed(safe_create_relaxed(p, 0644, SAFE_CREATE_REPLACE, s));
     },
     SAFE_ACCESS_DENIED, kOld, false},
    {"fopen_replace_in_unsearchable_folder", "locked/f",
     [](const char *p, SafeFileStatus *s) {
       return closed(safe_fopen_write_relaxed(p, 0644, SAFE_CREATE_REPLACE, s));
     },
     SAFE_ACCESS_DENIED, kOld, false},
    // A new file of a user above 4 fails the strict owner test but stays,
    // and the file it replaced is gone.
    {"replace_fails_owner_test", "own/f",
     [](const char *p, SafeFileStatus *s) {
       return closed(safe_create_strict(p, 0644, SAFE_CREATE_REPLACE, s));
     },
     SAFE_BAD_OWNER, "", true},
    {"fopen_replace_fails_owner_test", "own/f",
     [](const char *p, SafeFileStatus *s) {
       return closed(safe_fopen_write_strict(p, 0644, SAFE_CREATE_REPLACE, s));
     },
     SAFE_BAD_OWNER, "", true},
    {"exclusive_fails_owner_test", "own/new",
     [](const char *p, SafeFileStatus *s) {
       return closed(safe_create_strict(p, 0644, SAFE_CREATE_EXCLUSIVE, s));
     },
     SAFE_BAD_OWNER, "", true},
};

struct Outcome {
  SafeFileStatus status;
  bool handle;
};

class Unprivileged : public testing::TestWithParam<UnprivilegedCase> {};

TEST_P(Unprivileged, ReportsWhatTheUserMayNotDo) {
  if (const auto why = unprivileged_unavailable()) GTEST_SKIP() << *why;
  const UnprivilegedCase &c = GetParam();
  const TempDir dir;
  write_file(dir / "secret", kOld, 0000);
  make_directory(dir / "locked", 0755);
  write_file(dir / "locked/f", kOld, 0644);
  // Readable but not searchable, so that a query of locked/f is denied.
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0600), 0);
  make_directory(dir / "own", 0755);
  if (running_as_root()) change_owner(dir / "own", unprivileged_uid());
  write_file(dir / "own/f", kOld, 0644);
  const std::string path = dir / c.path;

  const auto outcome = run_in_child<Outcome>(RunAs::Unprivileged, [&](Outcome &result) {
    result.status = SAFE_OK;
    result.handle = c.call(path.c_str(), &result.status);
  });
  ASSERT_TRUE(outcome.has_value()) << "the child did not finish or could not change user";
  EXPECT_EQ(outcome->status, c.expected);
  EXPECT_FALSE(outcome->handle);

  // Let this process look, when it is not root.
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "secret").c_str(), 0644), 0);
  EXPECT_EQ(content_of(path), std::string(c.content_after));
  if (c.made_by_child) {
    EXPECT_EQ(owner_at(path), unprivileged_uid());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Unprivileged, testing::ValuesIn(kUnprivilegedCases), CaseName());

}  // namespace
}  // namespace safefile_test

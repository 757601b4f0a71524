// SPDX-License-Identifier: MIT
#include <errno.h>
#include <gtest/gtest.h>

#include "safefile/safefile.h"
#include "testing/fixtures/safefile_test_support.h"

namespace safefile_test {
namespace {

// Checks how errno becomes a SafeFileStatus, by exact rows for chosen values and by a sweep that
// only bounds the result. The function takes no argument, so both tests set errno immediately
// before calling it.
struct ErrnoCase {
  const char *name;
  int error;
  SafeFileStatus expected;
};

// Names become test names, so they must be unique and use only letters, digits and underscores,
// hence minus_one for -1. Where EAGAIN equals EWOULDBLOCK, as on Linux, their two rows test the
// same number.
constexpr ErrnoCase kErrnoCases[] = {
    {"ENOENT", ENOENT, SAFE_NOT_FOUND},
    {"EAGAIN", EAGAIN, SAFE_WOULD_BLOCK},
    {"EWOULDBLOCK", EWOULDBLOCK, SAFE_WOULD_BLOCK},
    {"EACCES", EACCES, SAFE_ACCESS_DENIED},
    {"EEXIST", EEXIST, SAFE_EXISTS},
    {"EINVAL", EINVAL, SAFE_INVALID},
    {"zero", 0, SAFE_OTHER},
    {"minus_one", -1, SAFE_OTHER},
    {"first_past_table", 23, SAFE_OTHER},
    {"EPERM", EPERM, SAFE_OTHER},
    {"EISDIR", EISDIR, SAFE_OTHER},
    {"ELOOP", ELOOP, SAFE_OTHER},
    {"ENAMETOOLONG", ENAMETOOLONG, SAFE_OTHER},
    {"ENOTDIR", ENOTDIR, SAFE_OTHER},
    {"EROFS", EROFS, SAFE_OTHER},
    {"EMFILE", EMFILE, SAFE_OTHER},
    {"ENOMEM", ENOMEM, SAFE_OTHER},
};

class StatusFromErrno : public testing::TestWithParam<ErrnoCase> {};

TEST_P(StatusFromErrno, MapsAndLeavesErrnoAlone) {
  errno = GetParam().error;
  EXPECT_EQ(safe_status_from_errno(), GetParam().expected);
  EXPECT_EQ(errno, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, StatusFromErrno, testing::ValuesIn(kErrnoCases), CaseName());

// A failure must never read as success, whatever errno a call left behind.
TEST(StatusFromErrnoRange, NeverReportsOk) {
  for (int error = -300; error <= 300; ++error) {
    errno = error;
    const SafeFileStatus status = safe_status_from_errno();
    // This pair rules out SAFE_OK only while its value lies outside the span from SAFE_NOT_FOUND
    // to SAFE_OTHER.
    EXPECT_GE(status, SAFE_NOT_FOUND) << "errno " << error;
    EXPECT_LE(status, SAFE_OTHER) << "errno " << error;
  }
}

}  // namespace
}  // namespace safefile_test

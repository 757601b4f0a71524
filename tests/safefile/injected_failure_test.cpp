// Failures the platform will not produce on demand, injected at link time:
// this binary is linked with --wrap for fdopen, ftruncate, lstat, unlink and
// close, so the
// library's own calls reach the wrappers below. The close wrapper can clobber
// errno after closing, as a failing clean-up would, to show that every status
// is taken from the failing call and not from the clean-up.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "safefile/safefile.h"
#include "test_support.h"

namespace {

struct Injection {
  int fdopen_error;     // non-zero: fdopen fails with this errno
  int ftruncate_error;  // non-zero: ftruncate fails with this errno
  int lstat_error;      // non-zero: lstat fails with this errno
  int unlink_error;     // non-zero: unlink fails with this errno
  bool close_clobbers;  // close succeeds but leaves EACCES in errno
  int fdopen_fd;        // the descriptor fdopen was last given
  char fdopen_mode[4];  // and the mode string
};

Injection injection{};

}  // namespace

extern "C" {
FILE *__real_fdopen(int fd, const char *mode);
int __real_ftruncate(int fd, off_t length);
int __real_lstat(const char *path, struct stat *st);
int __real_unlink(const char *path);
int __real_close(int fd);

FILE *__wrap_fdopen(int fd, const char *mode) {
  injection.fdopen_fd = fd;
  snprintf(injection.fdopen_mode, sizeof injection.fdopen_mode, "%s", mode);
  if (injection.fdopen_error != 0) {
    errno = injection.fdopen_error;
    return nullptr;
  }
  return __real_fdopen(fd, mode);
}

int __wrap_ftruncate(int fd, off_t length) {
  if (injection.ftruncate_error != 0) {
    errno = injection.ftruncate_error;
    return -1;
  }
  return __real_ftruncate(fd, length);
}

int __wrap_lstat(const char *path, struct stat *st) {
  if (injection.lstat_error != 0) {
    errno = injection.lstat_error;
    return -1;
  }
  return __real_lstat(path, st);
}

int __wrap_unlink(const char *path) {
  if (injection.unlink_error != 0) {
    errno = injection.unlink_error;
    return -1;
  }
  return __real_unlink(path);
}

int __wrap_close(int fd) {
  const int rc = __real_close(fd);
  if (injection.close_clobbers) errno = EACCES;
  return rc;
}
}

namespace safefile_test {
namespace {

constexpr char kOld[] = "old";

class Injected : public testing::Test {
 protected:
  void SetUp() override { injection = Injection{0, 0, 0, 0, false, -1, {}}; }
  void TearDown() override { injection = Injection{0, 0, 0, 0, false, -1, {}}; }
};

// The stream mode follows the disposition: "a" for append only.
struct ModeCase {
  const char *name;
  bool reading;
  SafeCreateMode disposition;
  const char *mode;
};

constexpr ModeCase kModeCases[] = {
    {"read", true, 0, "r"},
    {"replace", false, SAFE_CREATE_REPLACE, "w"},
    {"append", false, SAFE_CREATE_APPEND, "a"},
    {"exclusive", false, SAFE_CREATE_EXCLUSIVE, "w"},
    {"disposition_3", false, 3, "w"},
    {"disposition_minus_1", false, -1, "w"},
};

class StreamMode : public Injected, public testing::WithParamInterface<ModeCase> {};

TEST_P(StreamMode, FollowsTheDisposition) {
  const ModeCase &c = GetParam();
  const TempDir dir;
  const std::string path = dir / "file";
  if (c.reading) write_file(path, kOld, 0644);
  SafeFileStatus status = SAFE_OTHER;
  FILE *stream = c.reading
                     ? safe_fopen_read(path.c_str(), SAFE_RELAXED, &status)
                     : safe_fopen_write(path.c_str(), 0644, c.disposition, SAFE_RELAXED, &status);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(status, SAFE_OK);
  EXPECT_STREQ(injection.fdopen_mode, c.mode);
  fclose(stream);
}

INSTANTIATE_TEST_SUITE_P(Table, StreamMode, testing::ValuesIn(kModeCases), CaseName());

// Every stream form, with fdopen failing.
using StreamCall = FILE *(*)(const char *path, SafeFileStatus *status);

struct FdopenCase {
  const char *name;
  StreamCall call;
  bool strict;  // the owner test applies to what is opened
  bool existing;
  int error;
  SafeFileStatus expected;
  const char *content_after;
};

constexpr FdopenCase kFdopenCases[] = {
    {"read", [](const char *p, SafeFileStatus *s) { return safe_fopen_read(p, SAFE_RELAXED, s); },
     false, true, ENOMEM, SAFE_OTHER, kOld},
    {"read_strict", [](const char *p, SafeFileStatus *s) { return safe_fopen_read_strict(p, s); },
     true, true, ENOMEM, SAFE_OTHER, kOld},
    {"read_relaxed", [](const char *p, SafeFileStatus *s) { return safe_fopen_read_relaxed(p, s); },
     false, true, ENOMEM, SAFE_OTHER, kOld},
    {"read_einval", [](const char *p, SafeFileStatus *s) { return safe_fopen_read_relaxed(p, s); },
     false, true, EINVAL, SAFE_INVALID, kOld},
    {"write_replace",
     [](const char *p, SafeFileStatus *s) {
       return safe_fopen_write(p, 0644, SAFE_CREATE_REPLACE, SAFE_RELAXED, s);
     },
     false, true, ENOMEM, SAFE_OTHER, ""},
    {"write_strict_exclusive",
     [](const char *p, SafeFileStatus *s) {
       return safe_fopen_write_strict(p, 0644, SAFE_CREATE_EXCLUSIVE, s);
     },
     true, false, ENOMEM, SAFE_OTHER, ""},
    {"write_relaxed_append",
     [](const char *p, SafeFileStatus *s) {
       return safe_fopen_write_relaxed(p, 0644, SAFE_CREATE_APPEND, s);
     },
     false, true, ENOMEM, SAFE_OTHER, kOld},
    {"write_einval",
     [](const char *p, SafeFileStatus *s) {
       return safe_fopen_write_relaxed(p, 0644, SAFE_CREATE_APPEND, s);
     },
     false, true, EINVAL, SAFE_INVALID, kOld},
};

class FdopenFailure : public Injected, public testing::WithParamInterface<FdopenCase> {};

TEST_P(FdopenFailure, ClosesTheDescriptorAndKeepsTheFile) {
  const FdopenCase &c = GetParam();
  if (c.strict) {
    if (const auto why = own_files_untrusted()) GTEST_SKIP() << *why;
  }
  const TempDir dir;
  const std::string path = dir / "file";
  if (c.existing) write_file(path, kOld, 0644);
  const std::set<int> before = open_descriptors();

  injection.fdopen_error = c.error;
  injection.close_clobbers = true;
  SafeFileStatus status = SAFE_OK;
  FILE *stream = c.call(path.c_str(), &status);
  injection = Injection{0, 0, 0, 0, false, injection.fdopen_fd, {}};

  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(status, c.expected);
  ASSERT_GE(injection.fdopen_fd, 0) << "fdopen was never reached";
  EXPECT_FALSE(descriptor_is_open(injection.fdopen_fd));
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(content_of(path), c.content_after);
}

INSTANTIATE_TEST_SUITE_P(Table, FdopenFailure, testing::ValuesIn(kFdopenCases), CaseName());

TEST_F(Injected, FailedTruncationClosesAndKeepsContents) {
  const TempDir dir;
  const std::string path = dir / "file";
  write_file(path, kOld, 0644);
  const std::set<int> before = open_descriptors();

  injection.ftruncate_error = EIO;
  injection.close_clobbers = true;
  SafeFileStatus status = SAFE_OK;
  const int fd = safe_open(path.c_str(), O_WRONLY | O_TRUNC, 0, SAFE_RELAXED, &status);
  injection = Injection{0, 0, 0, 0, false, -1, {}};

  EXPECT_EQ(fd, -1);
  EXPECT_EQ(status, SAFE_OTHER);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(content_of(path), kOld);
}

// A replace whose query or removal fails stops there: the old file stays and
// no creation is attempted, which would otherwise report SAFE_EXISTS.
struct ReplaceCase {
  const char *name;
  int lstat_error;
  int unlink_error;
  SafeFileStatus expected;
};

constexpr ReplaceCase kReplaceCases[] = {
    {"query_fails", EIO, 0, SAFE_OTHER},
    {"query_denied", EACCES, 0, SAFE_ACCESS_DENIED},
    {"removal_refused", 0, EPERM, SAFE_OTHER},
    // The object vanished between the query and the removal.
    {"removal_finds_nothing", 0, ENOENT, SAFE_NOT_FOUND},
};

class ReplaceFailure : public Injected, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceFailure, StopsBeforeTheCreation) {
  const ReplaceCase &c = GetParam();
  const TempDir dir;
  const std::string path = dir / "file";
  write_file(path, kOld, 0644);

  for (const bool by_stream : {false, true}) {
    SCOPED_TRACE(by_stream ? "safe_fopen_write_relaxed" : "safe_create_relaxed");
    injection.lstat_error = c.lstat_error;
    injection.unlink_error = c.unlink_error;
    SafeFileStatus status = SAFE_OK;
    const bool handle =
        by_stream
            ? safe_fopen_write_relaxed(path.c_str(), 0644, SAFE_CREATE_REPLACE, &status) != nullptr
            : safe_create_relaxed(path.c_str(), 0644, SAFE_CREATE_REPLACE, &status) >= 0;
    injection = Injection{0, 0, 0, 0, false, -1, {}};

    EXPECT_FALSE(handle);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(content_of(path), kOld);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReplaceFailure, testing::ValuesIn(kReplaceCases), CaseName());

}  // namespace
}  // namespace safefile_test

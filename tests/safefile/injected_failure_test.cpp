// SPDX-License-Identifier: MIT
// Failures the platform will not produce on demand, injected at link time:
// this binary is linked with --wrap for the system calls below (their
// large-file names where the build uses those), so the library's own calls
// reach these wrappers. The close wrapper can clobber
// errno after closing, as a failing clean-up would, to show that every status
// is taken from the failing call and not from the clean-up.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "safefile/safefile.h"
#include "testing/fixtures/safefile_test_support.h"
#include "testing/seams/large_file_names.h"

namespace {

// Each error, when non-zero, makes every call of its function fail with it.
struct Injection {
  int fdopen_error = 0;
  int ftruncate_error = 0;
  int fstat_error = 0;
  int stat_error = 0;
  int lstat_error = 0;
  int unlink_error = 0;
  bool close_clobbers = false;  // close succeeds but leaves EACCES in errno
  int fdopen_fd = -1;           // the descriptor fdopen was last given
  char fdopen_mode[4] = {};     // and the mode string
  // Opens of this path are counted, and the first one without O_CREAT that
  // finds nothing there calls appear, as a process racing the call would.
  // With open_error set, every open of it fails with that error instead.
  const char *watched_path = nullptr;
  int open_error = 0;
  void (*appear)(const char *path) = nullptr;
  int watched_opens = 0;
};

Injection injection;

// Fails with the injected error, if any, before the real call.
template <typename Real, typename... Args>
int fail_or(int error, Real real, Args... args) {
  if (error == 0) return real(args...);
  errno = error;
  return -1;
}

}  // namespace

// The linker gives these names their meaning.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
int ZEL_LARGE_FILE_NAME(__real_open)(const char *path, int flags, ...);
FILE *__real_fdopen(int fd, const char *mode);
int ZEL_LARGE_FILE_NAME(__real_ftruncate)(int fd, off_t length);
int ZEL_LARGE_FILE_NAME(__real_fstat)(int fd, struct stat *st);
int ZEL_LARGE_FILE_NAME(__real_stat)(const char *path, struct stat *st);
int ZEL_LARGE_FILE_NAME(__real_lstat)(const char *path, struct stat *st);
int __real_unlink(const char *path);
int __real_close(int fd);

int ZEL_LARGE_FILE_NAME(__wrap_open)(const char *path, int flags, ...) {
  // Every open in this binary that creates passes a mode; no other does.
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(args, mode_t) : 0;
  va_end(args);
  const bool watched =
      injection.watched_path != nullptr && strcmp(path, injection.watched_path) == 0;
  if (watched) ++injection.watched_opens;
  if (watched && injection.open_error != 0) {
    errno = injection.open_error;
    return -1;
  }
  const int fd = ZEL_LARGE_FILE_NAME(__real_open)(path, flags, mode);
  if (fd < 0 && errno == ENOENT && watched && (flags & O_CREAT) == 0 &&
      injection.appear != nullptr) {
    void (*const appear)(const char *) = injection.appear;
    injection.appear = nullptr;
    appear(path);
    errno = ENOENT;
  }
  return fd;
}

FILE *__wrap_fdopen(int fd, const char *mode) {
  injection.fdopen_fd = fd;
  snprintf(injection.fdopen_mode, sizeof injection.fdopen_mode, "%s", mode);
  if (injection.fdopen_error != 0) {
    errno = injection.fdopen_error;
    return nullptr;
  }
  return __real_fdopen(fd, mode);
}

int ZEL_LARGE_FILE_NAME(__wrap_ftruncate)(int fd, off_t length) {
  return fail_or(injection.ftruncate_error, ZEL_LARGE_FILE_NAME(__real_ftruncate), fd, length);
}
int ZEL_LARGE_FILE_NAME(__wrap_fstat)(int fd, struct stat *st) {
  return fail_or(injection.fstat_error, ZEL_LARGE_FILE_NAME(__real_fstat), fd, st);
}
int ZEL_LARGE_FILE_NAME(__wrap_stat)(const char *path, struct stat *st) {
  return fail_or(injection.stat_error, ZEL_LARGE_FILE_NAME(__real_stat), path, st);
}
int ZEL_LARGE_FILE_NAME(__wrap_lstat)(const char *path, struct stat *st) {
  return fail_or(injection.lstat_error, ZEL_LARGE_FILE_NAME(__real_lstat), path, st);
}
int __wrap_unlink(const char *path) {
  return fail_or(injection.unlink_error, __real_unlink, path);
}

int __wrap_close(int fd) {
  const int rc = __real_close(fd);
  if (injection.close_clobbers) errno = EACCES;
  return rc;
}
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace safefile_test {
namespace {

constexpr char kOld[] = "old";

class Injected : public testing::Test {
 protected:
  void SetUp() override { injection = Injection{}; }
  void TearDown() override { injection = Injection{}; }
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
  const int given_to_fdopen = injection.fdopen_fd;
  injection = Injection{};

  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(status, c.expected);
  ASSERT_GE(given_to_fdopen, 0) << "fdopen was never reached";
  EXPECT_FALSE(descriptor_is_open(given_to_fdopen));
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(content_of(path), std::string(c.content_after));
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
  injection = Injection{};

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
    injection = Injection{};

    EXPECT_FALSE(handle);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(content_of(path), kOld);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReplaceFailure, testing::ValuesIn(kReplaceCases), CaseName());

// A status call inside the check fails after the open: its errno decides,
// and the descriptor is closed.
struct CheckCase {
  const char *name;
  int fstat_error;
  int stat_error;
  int lstat_error;
  uint32_t flags;
  SafeFileStatus expected;
};

constexpr CheckCase kCheckCases[] = {
    {"descriptor_status_fails", EIO, 0, 0, SAFE_RELAXED, SAFE_OTHER},
    {"descriptor_status_invalid", EINVAL, 0, 0, SAFE_RELAXED, SAFE_INVALID},
    {"path_status_fails", 0, 0, EIO, SAFE_STRICT, SAFE_OTHER},
    {"followed_path_status_fails", 0, EIO, 0, SAFE_RELAXED, SAFE_OTHER},
    {"path_status_denied", 0, 0, EACCES, SAFE_STRICT, SAFE_ACCESS_DENIED},
    {"path_gone", 0, 0, ENOENT, SAFE_STRICT, SAFE_NOT_FOUND},
};

class CheckFailure : public Injected, public testing::WithParamInterface<CheckCase> {};

TEST_P(CheckFailure, ReportsTheStatusCallAndCloses) {
  const CheckCase &c = GetParam();
  const TempDir dir;
  const std::string path = dir / "file";
  write_file(path, kOld, 0644);
  const std::set<int> before = open_descriptors();

  injection.fstat_error = c.fstat_error;
  injection.stat_error = c.stat_error;
  injection.lstat_error = c.lstat_error;
  injection.close_clobbers = true;
  SafeFileStatus status = SAFE_OK;
  const int fd = safe_open_read(path.c_str(), c.flags, &status);
  injection = Injection{};

  EXPECT_EQ(fd, -1);
  EXPECT_EQ(status, c.expected);
  EXPECT_EQ(open_descriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckFailure, testing::ValuesIn(kCheckCases), CaseName());

// An open that does not follow links fails with ELOOP for a link at the
// path, but also for too many links on the way to it: only a link that the
// path's last component still is makes it the link status. Otherwise, and
// always when links are followed, the open's own errno decides.
struct LoopCase {
  const char *name;
  Kind at_path;
  uint32_t flags;
  SafeFileStatus expected;
};

constexpr LoopCase kLoopCases[] = {
    {"link_not_followed", Kind::Symlink, kAllButFollow, SAFE_IS_SYMLINK},
    {"file_not_followed", Kind::Regular, kAllButFollow, SAFE_OTHER},
    {"nothing_not_followed", Kind::Missing, kAllButFollow, SAFE_OTHER},
    {"link_followed", Kind::Symlink, SAFE_RELAXED, SAFE_OTHER},
};

class LoopFailure : public Injected, public testing::WithParamInterface<LoopCase> {};

TEST_P(LoopFailure, IsALinkOnlyWhenTheLastComponentIsOne) {
  const LoopCase &c = GetParam();
  const TempDir dir;
  const std::string path = dir / "f";
  if (c.at_path == Kind::Symlink) make_symlink("target", path);
  if (c.at_path == Kind::Regular) write_file(path, kOld, 0644);

  for (const bool reading : {true, false}) {
    SCOPED_TRACE(reading ? "safe_open_read" : "safe_create");
    injection.watched_path = path.c_str();
    injection.open_error = ELOOP;
    SafeFileStatus status = SAFE_OK;
    const int fd = reading ? safe_open_read(path.c_str(), c.flags, &status)
                           : safe_create(path.c_str(), 0644, SAFE_CREATE_APPEND, c.flags, &status);
    const int opens = injection.watched_opens;
    injection = Injection{};

    EXPECT_EQ(fd, -1);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(opens, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LoopFailure, testing::ValuesIn(kLoopCases), CaseName());

// Something appears at the path between the open of what stands there and
// the exclusive creation of an append that does not follow links: the
// creation's verdict is reported, and nothing is opened a third time.
struct RaceCase {
  const char *name;
  void (*appear)(const char *path);  // null: nothing appears
  SafeFileStatus expected;
  Kind kind_after;
};

constexpr RaceCase kRaceCases[] = {
    {"nothing_appears", nullptr, SAFE_OK, Kind::Regular},
    {"file_appears", [](const char *p) { ASSERT_EQ(mknod(p, S_IFREG | 0644, 0), 0); }, SAFE_EXISTS,
     Kind::Regular},
    {"directory_appears", [](const char *p) { ASSERT_EQ(mkdir(p, 0755), 0); }, SAFE_EXISTS,
     Kind::Directory},
    {"dangling_link_appears", [](const char *p) { ASSERT_EQ(symlink("target", p), 0); },
     SAFE_IS_SYMLINK, Kind::Symlink},
};

class AppendRace : public Injected, public testing::WithParamInterface<RaceCase> {};

TEST_P(AppendRace, ReportsWhatTheCreationFound) {
  const RaceCase &c = GetParam();
  for (const bool by_stream : {false, true}) {
    SCOPED_TRACE(by_stream ? "safe_fopen_write" : "safe_create");
    const TempDir dir;
    const std::string path = dir / "f";
    injection.watched_path = path.c_str();
    injection.appear = c.appear;
    SafeFileStatus status = c.expected == SAFE_OK ? SAFE_EXISTS : SAFE_OK;
    bool handle = false;
    if (by_stream) {
      FILE *stream =
          safe_fopen_write(path.c_str(), 0644, SAFE_CREATE_APPEND, kAllButFollow, &status);
      handle = stream != nullptr && fclose(stream) == 0;
    } else {
      const int fd = safe_create(path.c_str(), 0644, SAFE_CREATE_APPEND, kAllButFollow, &status);
      handle = fd >= 0 && close(fd) == 0;
    }
    const int opens = injection.watched_opens;
    injection = Injection{};

    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(handle, c.expected == SAFE_OK);
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(kind_at(path), c.kind_after);
    EXPECT_EQ(kind_at(dir / "target"), Kind::Missing);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AppendRace, testing::ValuesIn(kRaceCases), CaseName());

}  // namespace
}  // namespace safefile_test

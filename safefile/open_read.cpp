// SPDX-License-Identifier: MIT
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include "safefile/safefile.h"
#include "support/unique_fd.h"

namespace {

// A link refused only after its target was opened has already done harm: a
// FIFO's waiting peer goes on, a device acts on being opened.
int open_flags_for(int open_flags, uint32_t check_flags) {
  // O_NONBLOCK keeps a FIFO or device at the path from stalling the caller;
  // O_NOCTTY keeps a terminal at the path from becoming the controlling
  // terminal of a session leader, even though the check refuses it;
  // O_TRUNC waits until the file is known to be the right one;
  // O_CLOEXEC because callers live in other programs' processes, where any
  // thread may fork and exec while the descriptor is open.
  const int flags = (open_flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  return (check_flags & SAFE_FOLLOW_LINKS) != 0 ? flags : flags | O_NOFOLLOW;
}

// O_NOFOLLOW refuses a link as the last component with ELOOP, which a loop
// of links earlier in the path also gives; only the first is a link refused,
// and its record is the link's own.
SafeFileStatus status_of_failed_open(const char *path, uint32_t check_flags, struct stat *record) {
  const int error = errno;
  if (error == ELOOP && (check_flags & SAFE_FOLLOW_LINKS) == 0) {
    if (lstat(path, record) == 0 && S_ISLNK(record->st_mode)) return SAFE_IS_SYMLINK;
    errno = error;
  }
  return safe_status_from_errno();
}

}  // namespace

// The core of every verified open: open without waiting, check the object,
// and truncate only once every test has passed.
int safe_open_record(const char *path, int open_flags, mode_t mode, uint32_t check_flags,
                     SafeFileStatus *status, struct stat *record) {
  UniqueFd fd(open(path, open_flags_for(open_flags, check_flags), mode));
  if (fd.get() < 0) {
    *status = status_of_failed_open(path, check_flags, record);
    return -1;
  }
  *status = safe_check_opened_record(path, fd.get(), check_flags, record);
  if (*status != SAFE_OK) return -1;

  if ((open_flags & O_TRUNC) != 0) {
    if ((open_flags & O_ACCMODE) == O_RDONLY) {
      *status = SAFE_INVALID;
      return -1;
    }
    if (ftruncate(fd.get(), 0) != 0) {
      *status = safe_status_from_errno();
      return -1;
    }
  }
  return fd.release();
}

int safe_open(const char *path, int open_flags, mode_t mode, uint32_t check_flags,
              SafeFileStatus *status) {
  struct stat record;
  return safe_open_record(path, open_flags, mode, check_flags, status, &record);
}

int safe_open_read_record(const char *path, uint32_t check_flags, SafeFileStatus *status,
                          struct stat *record) {
  return safe_open_record(path, O_RDONLY, 0, check_flags, status, record);
}

int safe_open_read_strict_record(const char *path, SafeFileStatus *status, struct stat *record) {
  return safe_open_read_record(path, SAFE_STRICT, status, record);
}

int safe_open_read_relaxed_record(const char *path, SafeFileStatus *status, struct stat *record) {
  return safe_open_read_record(path, SAFE_RELAXED, status, record);
}

int safe_open_read(const char *path, uint32_t check_flags, SafeFileStatus *status) {
  return safe_open(path, O_RDONLY, 0, check_flags, status);
}

int safe_open_read_strict(const char *path, SafeFileStatus *status) {
  return safe_open_read(path, SAFE_STRICT, status);
}

int safe_open_read_relaxed(const char *path, SafeFileStatus *status) {
  return safe_open_read(path, SAFE_RELAXED, status);
}

// Stream form for callers that parse with stdio; the stream owns the
// descriptor once fdopen succeeds.
FILE *safe_fopen_read(const char *path, uint32_t check_flags, SafeFileStatus *status) {
  UniqueFd fd(safe_open_read(path, check_flags, status));
  if (fd.get() < 0) return nullptr;
  FILE *stream = fdopen(fd.get(), "r");
  if (stream == nullptr) {
    *status = safe_status_from_errno();
    return nullptr;
  }
  (void)fd.release();
  *status = SAFE_OK;
  return stream;
}

FILE *safe_fopen_read_strict(const char *path, SafeFileStatus *status) {
  return safe_fopen_read(path, SAFE_STRICT, status);
}

FILE *safe_fopen_read_relaxed(const char *path, SafeFileStatus *status) {
  return safe_fopen_read(path, SAFE_RELAXED, status);
}

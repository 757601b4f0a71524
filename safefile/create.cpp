// SPDX-License-Identifier: MIT
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "safefile/safefile.h"
#include "support/unique_fd.h"

namespace {

constexpr int kExclusiveFlags = O_WRONLY | O_CREAT | O_EXCL;
constexpr int kAppendExistingFlags = O_WRONLY | O_APPEND;
constexpr int kAppendFlags = kAppendExistingFlags | O_CREAT;
constexpr int kAppendNewFlags = kAppendFlags | O_EXCL;

// Replace and exclusive always get a file this very call created; every other
// disposition, unknown values included, appends.
constexpr bool creates_fresh(SafeCreateMode disposition) {
  return disposition == SAFE_CREATE_REPLACE || disposition == SAFE_CREATE_EXCLUSIVE;
}

// Clears the path for a replace. Returns false with the status written when
// whatever stands there could not be removed.
bool remove_existing(const char *path, SafeFileStatus *status) {
  struct stat existing = {};
  if (lstat(path, &existing) != 0) {
    if (errno == ENOENT) return true;
    *status = safe_status_from_errno();
    return false;
  }
  if (unlink(path) != 0) {
    *status = safe_status_from_errno();
    return false;
  }
  return true;
}

// Tells a dangling link from any other object that made an exclusive
// creation fail, so that it is refused as a link.
bool names_link(const char *path) {
  struct stat named = {};
  return lstat(path, &named) == 0 && S_ISLNK(named.st_mode);
}

// An O_CREAT open follows a dangling link and creates its target, wherever
// that is. So what stands at the path is opened without O_CREAT (and, like
// every open without link following, with O_NOFOLLOW, so that a link is
// refused before anything it names is opened), and only where nothing was
// found is a file created, with O_EXCL, which never follows a link. Whatever
// appears in between is reported as the creation found it, never retried.
int append_without_following(const char *path, mode_t mode, uint32_t check_flags,
                             SafeFileStatus *status) {
  const int existing = safe_open(path, kAppendExistingFlags, mode, check_flags, status);
  if (existing >= 0 || *status != SAFE_NOT_FOUND) return existing;
  const int created = safe_open(path, kAppendNewFlags, mode, check_flags, status);
  if (created < 0 && *status == SAFE_EXISTS && names_link(path)) *status = SAFE_IS_SYMLINK;
  return created;
}

}  // namespace

int safe_create(const char *path, mode_t mode, SafeCreateMode disposition, uint32_t check_flags,
                SafeFileStatus *status) {
  if (disposition == SAFE_CREATE_REPLACE && !remove_existing(path, status)) return -1;
  if (creates_fresh(disposition)) {
    return safe_open(path, kExclusiveFlags, mode, check_flags, status);
  }
  // The caller who follows links has asked for the target to be created.
  if ((check_flags & SAFE_FOLLOW_LINKS) != 0) {
    return safe_open(path, kAppendFlags, mode, check_flags, status);
  }
  return append_without_following(path, mode, check_flags, status);
}

int safe_create_strict(const char *path, mode_t mode, SafeCreateMode disposition,
                       SafeFileStatus *status) {
  return safe_create(path, mode, disposition, SAFE_STRICT, status);
}

int safe_create_relaxed(const char *path, mode_t mode, SafeCreateMode disposition,
                        SafeFileStatus *status) {
  return safe_create(path, mode, disposition, SAFE_RELAXED, status);
}

FILE *safe_fopen_write(const char *path, mode_t mode, SafeCreateMode disposition,
                       uint32_t check_flags, SafeFileStatus *status) {
  UniqueFd fd(safe_create(path, mode, disposition, check_flags, status));
  if (fd.get() < 0) return nullptr;
  // "w" only names the stream's direction here: fdopen never truncates.
  FILE *stream = fdopen(fd.get(), disposition == SAFE_CREATE_APPEND ? "a" : "w");
  if (stream == nullptr) {
    *status = safe_status_from_errno();
    return nullptr;
  }
  (void)fd.release();
  *status = SAFE_OK;
  return stream;
}

FILE *safe_fopen_write_strict(const char *path, mode_t mode, SafeCreateMode disposition,
                              SafeFileStatus *status) {
  return safe_fopen_write(path, mode, disposition, SAFE_STRICT, status);
}

FILE *safe_fopen_write_relaxed(const char *path, mode_t mode, SafeCreateMode disposition,
                               SafeFileStatus *status) {
  return safe_fopen_write(path, mode, disposition, SAFE_RELAXED, status);
}

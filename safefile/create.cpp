#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "safefile/safefile.h"
#include "support/unique_fd.h"

namespace {

constexpr int kExclusiveFlags = O_WRONLY | O_CREAT | O_EXCL;
constexpr int kAppendFlags = O_WRONLY | O_CREAT | O_APPEND;

// Replace and exclusive always get a file this very call created; every other
// disposition, unknown values included, appends.
constexpr int open_flags_for(SafeCreateMode disposition) {
  return disposition == SAFE_CREATE_REPLACE || disposition == SAFE_CREATE_EXCLUSIVE
             ? kExclusiveFlags
             : kAppendFlags;
}

// Clears the path for a replace. Returns false with the status written when
// whatever stands there could not be removed.
bool remove_existing(const char *path, SafeFileStatus *status) {
  struct stat existing {};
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

}  // namespace

int safe_create(const char *path, mode_t mode, SafeCreateMode disposition, uint32_t check_flags,
                SafeFileStatus *status) {
  if (disposition == SAFE_CREATE_REPLACE && !remove_existing(path, status)) return -1;
  return safe_open(path, open_flags_for(disposition), mode, check_flags, status);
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

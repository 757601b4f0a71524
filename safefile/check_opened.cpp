// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include "safefile/check_records.h"
#include "safefile/safefile.h"

// Opening first and comparing afterwards is what defeats a swap of the object
// at the path: whatever was opened must be the file that the path names now.
SafeFileStatus safe_check_opened_record(const char *path, int fd, uint32_t check_flags,
                                        struct stat *record) {
  if (fstat(fd, record) != 0) return safe_status_from_errno();
  // A special file is refused before the path is looked at again.
  if ((record->st_mode & S_IFMT) != S_IFREG) return SAFE_NOT_REGULAR;

  struct stat named;
  const int named_rc =
      (check_flags & SAFE_FOLLOW_LINKS) != 0 ? stat(path, &named) : lstat(path, &named);
  if (named_rc != 0) return safe_status_from_errno();
  const SafeFileStatus status = safe_check_records(record, &named, check_flags);
  // The path's own test is the one that looked at the path's record.
  if (status == SAFE_IS_SYMLINK) *record = named;
  return status;
}

SafeFileStatus safe_check_opened(const char *path, int fd, uint32_t check_flags) {
  struct stat record;
  return safe_check_opened_record(path, fd, check_flags, &record);
}

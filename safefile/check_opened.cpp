// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include "safefile/check_records.h"
#include "safefile/safefile.h"

// Opening first and comparing afterwards is what defeats a swap of the object
// at the path: whatever was opened must be the file that the path names now.
SafeFileStatus safe_check_opened(const char *path, int fd, uint32_t check_flags) {
  struct stat opened;
  if (fstat(fd, &opened) != 0) return safe_status_from_errno();
  // A special file is refused before the path is looked at again.
  if ((opened.st_mode & S_IFMT) != S_IFREG) return SAFE_NOT_REGULAR;

  struct stat named;
  const int named_rc =
      (check_flags & SAFE_FOLLOW_LINKS) != 0 ? stat(path, &named) : lstat(path, &named);
  if (named_rc != 0) return safe_status_from_errno();
  return safe_check_records(&opened, &named, check_flags);
}

// SPDX-License-Identifier: MIT
#include "safefile/check_records.h"

// Without the large-file interfaces the stat family fails with EOVERFLOW on
// a file whose inode number or size does not fit in 32 bits, and the
// same-file test below could not compare what the two records name.
static_assert(sizeof(ino_t) == 8, "ino_t must be 64-bit: build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(off_t) == 8, "off_t must be 64-bit: build with _FILE_OFFSET_BITS=64");

// Pure: every test a verified open applies once both records are in hand.
SafeFileStatus safe_check_records(const struct stat *opened, const struct stat *named,
                                  uint32_t check_flags) {
  if ((opened->st_mode & S_IFMT) != S_IFREG) return SAFE_NOT_REGULAR;
  if ((check_flags & SAFE_FOLLOW_LINKS) == 0 && (named->st_mode & S_IFMT) == S_IFLNK) {
    return SAFE_IS_SYMLINK;
  }
  if (opened->st_dev != named->st_dev || opened->st_ino != named->st_ino) return SAFE_OTHER;
  if ((check_flags & SAFE_ALLOW_MULTIPLE_LINKS) == 0 && opened->st_nlink != 1) {
    return SAFE_MULTIPLE_LINKS;
  }
  if ((check_flags & SAFE_ALLOW_WORLD_WRITABLE) == 0 && (opened->st_mode & S_IWOTH) != 0) {
    return SAFE_WORLD_WRITABLE;
  }
  if ((check_flags & SAFE_ALLOW_ANY_OWNER) == 0 &&
      opened->st_uid > static_cast<uid_t>(SAFE_HIGHEST_TRUSTED_UID)) {
    return SAFE_BAD_OWNER;
  }
  return SAFE_OK;
}

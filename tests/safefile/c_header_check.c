/* SPDX-License-Identifier: MIT */
/* The public header must stay usable from C with its numbers fixed: this
 * translation unit is compiled as C and fails the build otherwise. */
#include "safefile/safefile.h"

_Static_assert(sizeof(SafeFileStatus) == 4, "a status slot is 32 bits");
_Static_assert(sizeof(SafeCreateMode) == 4, "a disposition is 32 bits");

/* The status numbers callers have stored, pinned here apart from the
 * header's list. Each status of that list is checked against its pin, so a
 * status added there without one fails to compile (an undeclared PINNED_
 * name), and one renumbered or taken away fails an assertion. */
enum {
  PINNED_SAFE_OK = 0,
  PINNED_SAFE_NOT_FOUND = 1,
  PINNED_SAFE_BAD_OWNER = 2,
  PINNED_SAFE_WORLD_WRITABLE = 3,
  PINNED_SAFE_ACCESS_DENIED = 4,
  PINNED_SAFE_IS_SYMLINK = 5,
  PINNED_SAFE_MULTIPLE_LINKS = 6,
  PINNED_SAFE_INVALID = 7,
  PINNED_SAFE_EXISTS = 8,
  PINNED_SAFE_NOT_REGULAR = 9,
  PINNED_SAFE_WOULD_BLOCK = 10,
  PINNED_SAFE_OTHER = 11,
  PINNED_STATUS_COUNT
};
#define PIN_STATUS(name, value)                                            \
  _Static_assert((int)(name) == PINNED_##name && (value) == PINNED_##name, \
                 #name " keeps its number");
SAFE_FILE_STATUSES(PIN_STATUS)
#undef PIN_STATUS
_Static_assert((int)SAFE_STATUS_COUNT == PINNED_STATUS_COUNT,
               "every pinned status is still listed");
_Static_assert(SAFE_STRICT == 0 && SAFE_FOLLOW_LINKS == 1 && SAFE_ALLOW_MULTIPLE_LINKS == 2 &&
                   SAFE_ALLOW_WORLD_WRITABLE == 4 && SAFE_ALLOW_ANY_OWNER == 8 &&
                   SAFE_RELAXED == 15,
               "check flags");
_Static_assert(SAFE_HIGHEST_TRUSTED_UID == 4, "owner ids 0 to 4 are trusted");
_Static_assert(SAFE_CREATE_REPLACE == 0 && SAFE_CREATE_APPEND == 1 && SAFE_CREATE_EXCLUSIVE == 2,
               "dispositions");

/* The general forms as a C caller sees them: a redeclaration whose type is
 * not compatible with the header's fails to compile, so a changed signature
 * breaks this. */
SafeFileStatus safe_check_opened(const char *, int, uint32_t);
int safe_open(const char *, int, mode_t, uint32_t, SafeFileStatus *);
FILE *safe_fopen_read(const char *, uint32_t, SafeFileStatus *);
int safe_create(const char *, mode_t, SafeCreateMode, uint32_t, SafeFileStatus *);
FILE *safe_fopen_write(const char *, mode_t, SafeCreateMode, uint32_t, SafeFileStatus *);

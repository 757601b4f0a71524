/* SPDX-License-Identifier: MIT */
/* The public header must stay usable from C with its numbers fixed: this
 * translation unit is compiled as C and fails the build otherwise. */
#include "safefile/safefile.h"

_Static_assert(sizeof(SafeFileStatus) == 4, "a status slot is 32 bits");
_Static_assert(sizeof(SafeCreateMode) == 4, "a disposition is 32 bits");

_Static_assert(SAFE_OK == 0 && SAFE_NOT_FOUND == 1 && SAFE_BAD_OWNER == 2 &&
                   SAFE_WORLD_WRITABLE == 3 && SAFE_ACCESS_DENIED == 4 && SAFE_IS_SYMLINK == 5 &&
                   SAFE_MULTIPLE_LINKS == 6 && SAFE_INVALID == 7 && SAFE_EXISTS == 8 &&
                   SAFE_NOT_REGULAR == 9 && SAFE_WOULD_BLOCK == 10 && SAFE_OTHER == 11,
               "status codes");
_Static_assert(SAFE_STRICT == 0 && SAFE_FOLLOW_LINKS == 1 && SAFE_ALLOW_MULTIPLE_LINKS == 2 &&
                   SAFE_ALLOW_WORLD_WRITABLE == 4 && SAFE_ALLOW_ANY_OWNER == 8 &&
                   SAFE_RELAXED == 15,
               "check flags");
_Static_assert(SAFE_HIGHEST_TRUSTED_UID == 4, "owner ids 0 to 4 are trusted");
_Static_assert(SAFE_CREATE_REPLACE == 0 && SAFE_CREATE_APPEND == 1 && SAFE_CREATE_EXCLUSIVE == 2,
               "dispositions");

/* The general forms as a C caller sees them; a changed signature breaks this. */
#define HAS_TYPE(function, type) _Generic(&(function), type : 1, default : 0)
_Static_assert(HAS_TYPE(safe_check_opened, SafeFileStatus (*)(const char *, int, uint32_t)),
               "safe_check_opened");
_Static_assert(HAS_TYPE(safe_open, int (*)(const char *, int, mode_t, uint32_t, SafeFileStatus *)),
               "safe_open");
_Static_assert(HAS_TYPE(safe_fopen_read, FILE *(*)(const char *, uint32_t, SafeFileStatus *)),
               "safe_fopen_read");
_Static_assert(HAS_TYPE(safe_create,
                        int (*)(const char *, mode_t, SafeCreateMode, uint32_t, SafeFileStatus *)),
               "safe_create");
_Static_assert(HAS_TYPE(safe_fopen_write, FILE *(*)(const char *, mode_t, SafeCreateMode, uint32_t,
                                                    SafeFileStatus *)),
               "safe_fopen_write");

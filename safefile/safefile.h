/* SPDX-License-Identifier: MIT */
/*
 * Verified file access: open a file for reading, or create one for writing,
 * only when the object opened is the regular file that its path names and it
 * passes the ownership and permission tests asked for.
 *
 * Usable from C and C++. Every open and create operation takes a status slot
 * as its last argument and writes it on every path: SAFE_OK exactly when a
 * descriptor or stream is returned, one of the other SafeFileStatus codes
 * otherwise.
 */
#ifndef SAFEFILE_SAFEFILE_H
#define SAFEFILE_SAFEFILE_H

#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* These enums are shared with C, where an enum has the size of an int, and
 * a status is 32 bits wide in every caller's storage: a smaller type in C++
 * would break that contract. */
/* NOLINTBEGIN(performance-enum-size) */

/* Outcome of every operation; the numbers reach callers and are fixed.
 * Listed once, here: the enum and SAFE_STATUS_COUNT are made from the list,
 * so a status added to it fails the build of every table that must name
 * each status (the explain command's) until that table names it too. */
#define SAFE_FILE_STATUSES(STATUS) \
  STATUS(SAFE_OK, 0)               \
  STATUS(SAFE_NOT_FOUND, 1)        \
  STATUS(SAFE_BAD_OWNER, 2)        \
  STATUS(SAFE_WORLD_WRITABLE, 3)   \
  STATUS(SAFE_ACCESS_DENIED, 4)    \
  STATUS(SAFE_IS_SYMLINK, 5)       \
  STATUS(SAFE_MULTIPLE_LINKS, 6)   \
  STATUS(SAFE_INVALID, 7)          \
  STATUS(SAFE_EXISTS, 8)           \
  STATUS(SAFE_NOT_REGULAR, 9)      \
  STATUS(SAFE_WOULD_BLOCK, 10)     \
  STATUS(SAFE_OTHER, 11)

#define SAFE_FILE_STATUS_ENUMERATOR(name, value) name = (value),
typedef enum SafeFileStatus { SAFE_FILE_STATUSES(SAFE_FILE_STATUS_ENUMERATOR) } SafeFileStatus;
#undef SAFE_FILE_STATUS_ENUMERATOR

/* How many statuses there are, 0 to SAFE_STATUS_COUNT - 1: one term of a
 * sum for each, hence no parentheses around it. */
#define SAFE_FILE_STATUS_ONE(name, value) +1 /* NOLINT(bugprone-macro-parentheses) */
enum { SAFE_STATUS_COUNT = 0 SAFE_FILE_STATUSES(SAFE_FILE_STATUS_ONE) };
#undef SAFE_FILE_STATUS_ONE

/* Check flags: each bit switches one test off; other bits are ignored.
 * Why each test holds, for a file that a process running as root or setuid
 * will believe:
 *   - a symbolic link: whoever may write the folder could point it at any
 *     file, or at a FIFO or device whose opening has effects of its own;
 *   - more than one hard link: a name elsewhere, perhaps in a folder that
 *     others own, reaches the same file and may change it;
 *   - writable by others: anyone could change what it says;
 *   - an owner above SAFE_HIGHEST_TRUSTED_UID: only root and the system ids
 *     are trusted to have written it.
 * The regular-file test and the same-file test (what was opened is what
 * the path names now) always apply. Only the last component of the path is
 * tested: a link or a writable folder higher up is the folder's owner's
 * business, as every path the library is given lies in a folder the caller
 * trusts. */
enum {
  SAFE_STRICT = 0,
  SAFE_FOLLOW_LINKS = 1,
  SAFE_ALLOW_MULTIPLE_LINKS = 2,
  SAFE_ALLOW_WORLD_WRITABLE = 4,
  SAFE_ALLOW_ANY_OWNER = 8,
  SAFE_RELAXED = 15
};

/* The highest owner user id the owner test trusts: root and the system ids. */
enum { SAFE_HIGHEST_TRUSTED_UID = 4 };

/* What a create does with whatever already stands at the path. Any other
 * value is accepted and handled as an append without a removal.
 * Without SAFE_FOLLOW_LINKS an append never opens or creates through a
 * symbolic link: it opens what stands at the path without O_CREAT and, only
 * where nothing does, creates the file with O_CREAT|O_EXCL, which follows no
 * link. A link, dangling or not, gives SAFE_IS_SYMLINK and nothing is opened
 * or created; whatever appears between the two steps is reported as the
 * second one finds it. */
typedef int32_t SafeCreateMode;
enum { SAFE_CREATE_REPLACE = 0, SAFE_CREATE_APPEND = 1, SAFE_CREATE_EXCLUSIVE = 2 };

/* NOLINTEND(performance-enum-size) */

/* The calling thread's errno as a status; never SAFE_OK. */
SafeFileStatus safe_status_from_errno(void);

/* Whether fd, opened from path, is the file that path names and passes the
 * tests that check_flags leave on. */
SafeFileStatus safe_check_opened(const char *path, int fd, uint32_t check_flags);

/* safe_check_opened, handing back in *record the status record that decided:
 * the descriptor's, which the owner, mode, link-count and file-type tests
 * read, or the path's when the path's own test failed (a symbolic link);
 * unspecified when fstat failed. For a caller that must say why a file was
 * refused from what the check saw, not from a later look. */
SafeFileStatus safe_check_opened_record(const char *path, int fd, uint32_t check_flags,
                                        struct stat *record);

/* Every open the library makes goes through safe_open, which adds O_NONBLOCK,
 * so that a FIFO or device at the path cannot make the caller wait, and
 * O_NOCTTY, so that a terminal at the path never becomes the controlling
 * terminal of a caller that leads a session without one, and O_CLOEXEC, so
 * that no program the caller's process executes inherits it. A descriptor
 * it returns, and the one under every stream, keeps O_NONBLOCK and
 * FD_CLOEXEC: nothing clears them.
 * Without SAFE_FOLLOW_LINKS it also adds O_NOFOLLOW, for reading and writing
 * alike: a symbolic link at the path is refused with SAFE_IS_SYMLINK without
 * its target being opened, so a FIFO, device or file that the link names is
 * never opened. The status is SAFE_IS_SYMLINK only when the open fails with
 * ELOOP and the path's last component is a link; ELOOP for too many links on
 * the way to it stays SAFE_OTHER. */
int safe_open(const char *path, int open_flags, mode_t mode, uint32_t check_flags,
              SafeFileStatus *status);
int safe_open_read(const char *path, uint32_t check_flags, SafeFileStatus *status);
int safe_open_read_strict(const char *path, SafeFileStatus *status);
int safe_open_read_relaxed(const char *path, SafeFileStatus *status);

/* The opens above, handing back in *record what safe_check_opened_record
 * hands back, or, when the open itself refused a symbolic link, the link's
 * own record; unspecified when the open failed otherwise. */
int safe_open_record(const char *path, int open_flags, mode_t mode, uint32_t check_flags,
                     SafeFileStatus *status, struct stat *record);
int safe_open_read_record(const char *path, uint32_t check_flags, SafeFileStatus *status,
                          struct stat *record);
int safe_open_read_strict_record(const char *path, SafeFileStatus *status, struct stat *record);
int safe_open_read_relaxed_record(const char *path, SafeFileStatus *status, struct stat *record);

FILE *safe_fopen_read(const char *path, uint32_t check_flags, SafeFileStatus *status);
FILE *safe_fopen_read_strict(const char *path, SafeFileStatus *status);
FILE *safe_fopen_read_relaxed(const char *path, SafeFileStatus *status);

int safe_create(const char *path, mode_t mode, SafeCreateMode disposition, uint32_t check_flags,
                SafeFileStatus *status);
int safe_create_strict(const char *path, mode_t mode, SafeCreateMode disposition,
                       SafeFileStatus *status);
int safe_create_relaxed(const char *path, mode_t mode, SafeCreateMode disposition,
                        SafeFileStatus *status);

FILE *safe_fopen_write(const char *path, mode_t mode, SafeCreateMode disposition,
                       uint32_t check_flags, SafeFileStatus *status);
FILE *safe_fopen_write_strict(const char *path, mode_t mode, SafeCreateMode disposition,
                              SafeFileStatus *status);
FILE *safe_fopen_write_relaxed(const char *path, mode_t mode, SafeCreateMode disposition,
                               SafeFileStatus *status);

#ifdef __cplusplus
}
#endif

#endif /* SAFEFILE_SAFEFILE_H */

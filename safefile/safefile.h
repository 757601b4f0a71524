/* SPDX-License-Identifier: MIT */
/*
 * Verified file access: open a file for reading, or create one for writing,
 * only when the object opened is the regular file that its path names and it
 * passes the ownership and permission tests asked for.
 *
 * Usable from C and C++. Every open and create operation takes a status slot
 * as its last argument and writes it on every path: SAFE_OK exactly when a
 * descriptor or stream is returned, a code from 1 to 11 otherwise.
 */
#ifndef SAFEFILE_SAFEFILE_H
#define SAFEFILE_SAFEFILE_H

#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* These enums are shared with C, where an enum has the size of an int, and
 * a status is 32 bits wide in every caller's storage: a smaller type in C++
 * would break that contract. */
/* NOLINTBEGIN(performance-enum-size) */

/* Outcome of every operation; the numbers reach callers and are fixed. */
typedef enum SafeFileStatus {
  SAFE_OK = 0,
  SAFE_NOT_FOUND = 1,
  SAFE_BAD_OWNER = 2,
  SAFE_WORLD_WRITABLE = 3,
  SAFE_ACCESS_DENIED = 4,
  SAFE_IS_SYMLINK = 5,
  SAFE_MULTIPLE_LINKS = 6,
  SAFE_INVALID = 7,
  SAFE_EXISTS = 8,
  SAFE_NOT_REGULAR = 9,
  SAFE_WOULD_BLOCK = 10,
  SAFE_OTHER = 11
} SafeFileStatus;

/* Check flags: each bit switches one test off; other bits are ignored. */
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

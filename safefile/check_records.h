// SPDX-License-Identifier: MIT
// The tests of a verified open that compare what was opened with what the
// path names. Kept apart from the system calls so that it stays a pure
// function of two status records that tests can feed directly.
#ifndef SAFEFILE_CHECK_RECORDS_H
#define SAFEFILE_CHECK_RECORDS_H

#include <stdint.h>
#include <sys/stat.h>

#include "safefile/safefile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* opened is fstat of the descriptor, named is lstat (or stat under
 * SAFE_FOLLOW_LINKS) of the path. The first failing test decides. */
SafeFileStatus safe_check_records(const struct stat *opened, const struct stat *named,
                                  uint32_t check_flags);

#ifdef __cplusplus
}
#endif

#endif /* SAFEFILE_CHECK_RECORDS_H */

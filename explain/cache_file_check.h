// SPDX-License-Identifier: MIT
// What the fallback's reader makes of one cache file and, when it refuses
// the file, why, in terms an administrator can act on.
#ifndef EXPLAIN_CACHE_FILE_CHECK_H
#define EXPLAIN_CACHE_FILE_CHECK_H

#include <stdint.h>

#include "explain/facts.h"

// Reads path with the fallback's own read_cache_file into buffer (size
// bytes); when that declines, repeats its verified open to learn the status.
FileFact check_cache_file(const char *path, char *buffer, int32_t size);

#endif  // EXPLAIN_CACHE_FILE_CHECK_H

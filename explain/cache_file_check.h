// SPDX-License-Identifier: MIT
// What the fallback's reader made of one cache file and, when it refused
// the file, why, in terms an administrator can act on.
#ifndef EXPLAIN_CACHE_FILE_CHECK_H
#define EXPLAIN_CACHE_FILE_CHECK_H

#include "cachefiles/walk_observer.h"
#include "explain/facts.h"

// The fact of one file the fallback came to, as its walk told it.
FileFact file_fact(const CacheFileStep &step);

#endif  // EXPLAIN_CACHE_FILE_CHECK_H

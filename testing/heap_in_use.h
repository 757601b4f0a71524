// SPDX-License-Identifier: MIT
// Bytes the process has in use on the heap, from whichever allocator serves
// it: the sanitizer's own in sanitizer builds, valgrind's under valgrind,
// otherwise the C library's. The C library counts chunks parked in its
// per-thread cache as in use, so its figure is exact only with that cache
// off (GLIBC_TUNABLES=glibc.malloc.tcache_count=0); heap_figure_is_exact()
// says whether it is.
#ifndef ZEL_TESTING_HEAP_IN_USE_H
#define ZEL_TESTING_HEAP_IN_USE_H

#include <stddef.h>

namespace zel_test {

size_t heap_in_use();

// True when heap_in_use() is exact in this process.
bool heap_figure_is_exact();

}  // namespace zel_test

#endif  // ZEL_TESTING_HEAP_IN_USE_H

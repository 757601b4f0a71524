// SPDX-License-Identifier: MIT
// Bytes the process has in use on the heap, from whichever allocator serves
// it: the sanitizer's own in sanitizer builds, valgrind's under valgrind,
// otherwise the C library's. The C library counts chunks parked in its
// per-thread cache as in use, so its figure is exact only with that cache
// off (GLIBC_TUNABLES=glibc.malloc.tcache_count=0); tcache_is_off() says
// whether it is.
#ifndef HARDENING_HEAP_IN_USE_H
#define HARDENING_HEAP_IN_USE_H

#include <stddef.h>

namespace hardening {

size_t heap_in_use();

// True when heap_in_use() is exact in this process.
bool heap_figure_is_exact();

}  // namespace hardening

#endif  // HARDENING_HEAP_IN_USE_H

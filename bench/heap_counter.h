// SPDX-License-Identifier: MIT
// Heap calls made by the calling thread, counted by the executable's own
// malloc family. The executable exports those four functions, so the loaded
// plug-in and the C library inside it (getaddrinfo) allocate through them.
#ifndef BENCH_HEAP_COUNTER_H
#define BENCH_HEAP_COUNTER_H

#include <stdint.h>

struct HeapCount {
  uint64_t allocations;         // malloc, calloc, realloc
  uint64_t releases;            // free of a non-null block, realloc of one
  uint64_t direct_allocations;  // allocations called from the watched code
  uint64_t direct_bytes;        // bytes those asked for
};

// What this thread has allocated and released since it started.
HeapCount heap_count();

// Allocations whose call returns into [begin, end) also count as direct: the
// plug-in's own, apart from those of the libraries that it calls. Set before
// any thread that is counted starts.
void watch_callers_in(uintptr_t begin, uintptr_t end);

#endif  // BENCH_HEAP_COUNTER_H

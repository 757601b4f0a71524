// SPDX-License-Identifier: MIT
#include "bench/heap_counter.h"

#include <stddef.h>

extern "C" {
// glibc's own entry points; calling malloc from the malloc defined below would recurse without
// end.
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
}

namespace {

// Per thread, so that counting adds no shared cache line to the scaling runs.
thread_local HeapCount counts;

// Both are zero until watch_callers_in runs, an empty range that matches no caller.
uintptr_t watched_begin;
uintptr_t watched_end;

// The return address is a parameter because it must be read in the exported function itself, where
// frame 0 names the code that asked for memory.
inline void count_allocation(const void *return_address, size_t size) {
  ++counts.allocations;
  const auto caller = reinterpret_cast<uintptr_t>(return_address);
  if (caller >= watched_begin && caller < watched_end) {
    ++counts.direct_allocations;
    counts.direct_bytes += size;
  }
}

}  // namespace

HeapCount heap_count() {
  return counts;
}

void watch_callers_in(uintptr_t begin, uintptr_t end) {
  watched_begin = begin;
  watched_end = end;
}

extern "C" {

void *malloc(size_t size) noexcept {
  count_allocation(__builtin_return_address(0), size);
  return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) noexcept {
  count_allocation(__builtin_return_address(0), count * size);
  return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size) noexcept {
  count_allocation(__builtin_return_address(0), size);
  // Moving a block counts as one allocation and one release, so allocations minus releases stays
  // level; realloc of null counts as malloc does.
  if (block != nullptr) ++counts.releases;
  return __libc_realloc(block, size);
}

void free(void *block) noexcept {
  if (block != nullptr) ++counts.releases;
  __libc_free(block);
}

}  // extern "C"

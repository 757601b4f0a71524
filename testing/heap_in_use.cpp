// SPDX-License-Identifier: MIT
#include "testing/heap_in_use.h"

#include <malloc.h>
#include <stdlib.h>
#include <string.h>
// Valgrind is not ported to every architecture; where its headers are
// missing, nothing can run under it.
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#include <valgrind/valgrind.h>
#define ZEL_VALGRIND_HEAP 1
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZEL_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEL_SANITIZER_HEAP 1
#endif

#ifdef ZEL_SANITIZER_HEAP
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zel_test {

size_t heap_in_use() {
#ifdef ZEL_SANITIZER_HEAP
  // The sanitizer replaces malloc; the C library's arena sees none of it.
  return __sanitizer_get_current_allocated_bytes();
#else
#ifdef ZEL_VALGRIND_HEAP
  if (RUNNING_ON_VALGRIND) {
    // Valgrind replaces malloc too; its leak check counts every live block.
    unsigned long leaked = 0, dubious = 0, reachable = 0, suppressed = 0;
    VALGRIND_DO_QUICK_LEAK_CHECK;
    VALGRIND_COUNT_LEAKS(leaked, dubious, reachable, suppressed);
    return leaked + dubious + reachable + suppressed;
  }
#endif
  return mallinfo2().uordblks;
#endif
}

bool heap_figure_is_exact() {
#ifdef ZEL_SANITIZER_HEAP
  return true;
#else
#ifdef ZEL_VALGRIND_HEAP
  if (RUNNING_ON_VALGRIND) return true;
#endif
  const char *tunables = getenv("GLIBC_TUNABLES");
  return tunables != nullptr && strstr(tunables, "glibc.malloc.tcache_count=0") != nullptr;
#endif
}

}  // namespace zel_test

// SPDX-License-Identifier: MIT
// Bounded copy used wherever a longer text is cut rather than rejected.
#ifndef CACHEFILES_COPY_CUT_H
#define CACHEFILES_COPY_CUT_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// Copies the first length characters of src, but at most dst_size - 1 of
// them, and always terminates dst; returns how many it copied. For a text
// whose length is already known, so that nothing scans it again.
inline size_t copy_cut_known(char *dst, int32_t dst_size, const char *src, size_t length) {
  if (dst_size <= 0) return 0;
  const size_t room = static_cast<size_t>(dst_size) - 1;
  size_t n = length < room ? length : room;
  // Hidden from the optimiser, so that the copy stays the C library's, as
  // for a text of unknown length: knowing it bounded by the room, the
  // compiler copies inline with a rep-prefixed move, which measured slower
  // on the per-realm path.
  asm("" : "+r"(n));
  memcpy(dst, src, n);
  dst[n] = '\0';
  return n;
}

// Copies at most dst_size - 1 characters of src and always terminates dst.
inline void copy_cut(char *dst, int32_t dst_size, const char *src) {
  if (dst_size <= 0) return;
  copy_cut_known(dst, dst_size, src, strnlen(src, static_cast<size_t>(dst_size) - 1));
}

#endif  // CACHEFILES_COPY_CUT_H

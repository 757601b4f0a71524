// SPDX-License-Identifier: MIT
// Bounded copy used wherever a longer text is cut rather than rejected.
#ifndef CACHEFILES_COPY_CUT_H
#define CACHEFILES_COPY_CUT_H

#include <stdint.h>
#include <string.h>

// Copies at most dst_size - 1 characters of src and always terminates dst.
inline void copy_cut(char *dst, int32_t dst_size, const char *src) {
  if (dst_size <= 0) return;
  const size_t n = strnlen(src, static_cast<size_t>(dst_size) - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

#endif  // CACHEFILES_COPY_CUT_H

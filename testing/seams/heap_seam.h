// SPDX-License-Identifier: MIT
// Link-time seam on the C heap (-Wl,--wrap=malloc,--wrap=calloc,--wrap=free)
// for the plug-in code linked into a test. Calls made inside the C library
// itself, getaddrinfo's among them, never reach it.
#ifndef TESTING_SEAMS_HEAP_SEAM_H
#define TESTING_SEAMS_HEAP_SEAM_H

#include <stddef.h>

#include <vector>

namespace heap_seam {

struct Allocation {
  size_t size;  // bytes asked for; nmemb * size for calloc
  void *block;  // null when refused
};

// Starts watching with an empty record; with refuse set, every allocation
// made while watching fails.
void watch(bool refuse = false);
// Stops watching; what was recorded stays readable.
void stop();

std::vector<Allocation> allocations();
std::vector<void *> freed();
// Blocks handed out while watching and not yet freed.
size_t outstanding();

// Stops watching when a test ends, whichever way it ends.
class Watch {
 public:
  explicit Watch(bool refuse = false) { watch(refuse); }
  ~Watch() { stop(); }
  Watch(const Watch &) = delete;
  Watch &operator=(const Watch &) = delete;
};

}  // namespace heap_seam

#endif  // TESTING_SEAMS_HEAP_SEAM_H

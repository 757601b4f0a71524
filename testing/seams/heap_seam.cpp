// SPDX-License-Identifier: MIT
#include "testing/seams/heap_seam.h"

#include <stdlib.h>

#include <algorithm>
#include <array>

// Stands between the linked code and the C heap: the __wrap_ functions take its calls, record them
// while watching is set, and forward them to the __real_ ones, except for allocations made while
// refusing. watch empties both records before it switches recording on, and stop clears only the
// flag, so the readers still work afterwards. All state is global and shared by every caller.
extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_calloc(size_t count, size_t size);
extern "C" void __real_free(void *block);

namespace heap_seam {
namespace {

// Fixed storage: recording must not itself allocate through the seam.
constexpr size_t kMaxEvents = 64;

bool watching = false;
bool refusing = false;
std::array<Allocation, kMaxEvents> allocated{};
size_t allocated_count = 0;
std::array<void *, kMaxEvents> released{};
size_t released_count = 0;

void *record_allocation(size_t size, void *block) {
  // Once 64 events are held, further ones are not recorded, but the block is still returned and
  // the caller carries on as usual.
  if (allocated_count < kMaxEvents) allocated[allocated_count++] = {size, block};
  return block;
}

}  // namespace

void watch(bool refuse) {
  allocated_count = 0;
  released_count = 0;
  refusing = refuse;
  watching = true;
}

void stop() {
  watching = false;
}

std::vector<Allocation> allocations() {
  return std::vector<Allocation>(allocated.begin(),
                                 allocated.begin() + static_cast<long>(allocated_count));
}

std::vector<void *> freed() {
  return std::vector<void *>(released.begin(),
                             released.begin() + static_cast<long>(released_count));
}

size_t outstanding() {
  const auto is_freed = [](void *block) {
    return std::find(released.begin(), released.begin() + static_cast<long>(released_count),
                     block) != released.begin() + static_cast<long>(released_count);
  };
  // Refused allocations have a null block and do not count. With blocks A and B handed out and
  // only A freed, the result is 1.
  return static_cast<size_t>(
      std::count_if(allocated.begin(), allocated.begin() + static_cast<long>(allocated_count),
                    [&](const Allocation &a) { return a.block != nullptr && !is_freed(a.block); }));
}

}  // namespace heap_seam

using heap_seam::record_allocation;
using heap_seam::refusing;
using heap_seam::watching;

extern "C" void *__wrap_malloc(size_t size) {
  if (!watching) return __real_malloc(size);
  return record_allocation(size, refusing ? nullptr : __real_malloc(size));
}

extern "C" void *__wrap_calloc(size_t count, size_t size) {
  if (!watching) return __real_calloc(count, size);
  return record_allocation(count * size, refusing ? nullptr : __real_calloc(count, size));
}

extern "C" void __wrap_free(void *block) {
  // Freeing null releases nothing, so it leaves no event. A block handed out before watch is
  // recorded here too, but outstanding ignores it, as it starts from the allocations.
  if (watching && block != nullptr && heap_seam::released_count < heap_seam::kMaxEvents) {
    heap_seam::released[heap_seam::released_count++] = block;
  }
  __real_free(block);
}

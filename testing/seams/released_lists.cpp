// SPDX-License-Identifier: MIT
#include "testing/seams/released_lists.h"

#include <dlfcn.h>
#include <netdb.h>

#include <cstdlib>

#include "testing/address_collector.h"

namespace {

// Takes the place of the C library's freeaddrinfo, copies the lists released by one chosen object,
// and passes every list on to the real function. watch_releases_from picks that object and empties
// the record; while watched_base is null nothing is copied.
const void *watched_base = nullptr;
std::vector<ReleasedList> released;

const void *object_base(const void *address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

}  // namespace

void watch_releases_from(const void *address_in_object) {
  watched_base = object_base(address_in_object);
  released.clear();
}

std::vector<ReleasedList> take_released_lists() {
  std::vector<ReleasedList> taken;
  taken.swap(released);
  return taken;
}

extern "C" void freeaddrinfo(struct addrinfo *list) {
  using Release = void (*)(struct addrinfo *);
  // RTLD_NEXT searches the objects after this one, so the lookup does not find this very function
  // and recurse.
  static const auto real = reinterpret_cast<Release>(dlsym(RTLD_NEXT, "freeaddrinfo"));
  if (real == nullptr) abort();
  // The return address lies in the calling code, so its load base tells which object made the
  // call.
  if (watched_base != nullptr && object_base(__builtin_return_address(0)) == watched_base) {
    ReleasedList copy;
    for (const struct addrinfo *entry = list; entry != nullptr; entry = entry->ai_next) {
      copy.push_back(
          {entry->ai_addr, {entry->ai_socktype, zel_test::address_text(entry->ai_addr)}});
    }
    released.push_back(copy);
  }
  real(list);
}

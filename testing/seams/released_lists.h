// SPDX-License-Identifier: MIT
// Watches the address lists that the plug-in releases. The test executable
// defines freeaddrinfo and exports it, so the loaded plug-in's calls land
// here; each list is copied out before it is handed on to the C library.
#ifndef TESTING_SEAMS_RELEASED_LISTS_H
#define TESTING_SEAMS_RELEASED_LISTS_H

#include <sys/socket.h>

#include <string>
#include <vector>

#include "testing/address_collector.h"

struct ReleasedEntry {
  const struct sockaddr *address;  // where the entry's address lived
  zel_test::SeenAddress seen;
};

using ReleasedList = std::vector<ReleasedEntry>;

// Only calls made from the object that contains `address_in_object` count.
void watch_releases_from(const void *address_in_object);

// Lists released by the watched object since the last call, in call order.
std::vector<ReleasedList> take_released_lists();

#endif  // TESTING_SEAMS_RELEASED_LISTS_H

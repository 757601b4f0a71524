// SPDX-License-Identifier: MIT
#include "bench/lookup_cases.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

static_assert(kLookupSocketType == SOCK_DGRAM && kLookupFamily == AF_UNSPEC);

namespace {

// The Kerberos library's callback does little more than copy the address.
int count_address(void *data, int /*socket_type*/, struct sockaddr * /*address*/) {
  ++*static_cast<int *>(data);
  return 0;
}

void floor_read(const FloorFile &file, char *buffer) {
  const int fd = open(file.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened;
  struct stat named;
  (void)fstat(fd, &opened);
  (void)lstat(file.path, &named);
  [[maybe_unused]] const ssize_t got = read(fd, buffer, file.buffer_size);
  (void)close(fd);
}

}  // namespace

const LookupCase *find_lookup_case(std::string_view name) {
  for (const LookupCase &lookup : kLookupCases) {
    if (name == lookup.name) return &lookup;
  }
  return nullptr;
}

const FloorCase *find_floor_case(std::string_view name) {
  for (const FloorCase &floor : kFloorCases) {
    if (name == floor.name) return &floor;
  }
  return nullptr;
}

LookupOutcome run_lookup(const krb5plugin_service_locate_ftable &table, void *context,
                         const LookupCase &lookup) {
  int addresses = 0;
  const krb5_error_code result = table.lookup(context, lookup.type, lookup.realm, kLookupSocketType,
                                              kLookupFamily, count_address, &addresses);
  return {result, addresses};
}

void run_floor(const FloorCase &floor) {
  char buffer[cache_layout::kRealmBufferSize];
  for (size_t i = 0; i < floor.file_count; ++i) floor_read(floor.files[i], buffer);

  struct addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = kLookupSocketType;
  char port[16];
  *std::to_chars(port, port + sizeof port - 1, floor.port).ptr = '\0';
  struct addrinfo *list = nullptr;
  if (getaddrinfo(floor.host, port, &hints, &list) == 0) freeaddrinfo(list);
}

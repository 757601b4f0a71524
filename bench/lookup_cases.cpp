// SPDX-License-Identifier: MIT
#include "bench/lookup_cases.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>
#include <string.h>

#include <charconv>

#include "locator/agent_client.h"

// Runs lookups through the plug-in's table and, for comparison, the bare work they cannot do
// without. run_context wraps run_lookup in init and fini, and both return a result code with the
// number of addresses counted. run_floor and run_required_work share floor_read and report no
// failure, so a file that does not open merely shortens the pass. The assertion ties the header's
// plain numbers to the system's constants.
static_assert(kLookupSocketType == SOCK_DGRAM && kLookupFamily == AF_UNSPEC);

namespace {

// The Kerberos library's callback does little more than copy the address.
int count_address(void *data, int /*socket_type*/, struct sockaddr * /*address*/) {
  // data is the caller's int counter; returning 0 asks for the next address, so the count covers
  // the whole answer.
  ++*static_cast<int *>(data);
  return 0;
}

void floor_read(const FloorFile &file, char *buffer) {
  const int fd = open(file.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // The domain-controller floor takes this exit for its first file, the absent per-realm one.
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

LookupOutcome run_context(const krb5plugin_service_locate_ftable &table, const LookupCase &lookup) {
  void *context = nullptr;
  // fini is skipped when init fails; -1 with no addresses then fails check_context, which expects
  // 0 with 1.
  if (table.init(nullptr, &context) != 0) return {-1, 0};
  const LookupOutcome outcome = run_lookup(table, context, lookup);
  table.fini(context);
  return outcome;
}

void run_required_work(const AgentCalls &agent, const FloorCase &floor) {
  if (agent.is_self() == 1) return;
  // session_open receives the cell's address to store the session in, so the cell must outlive
  // session_close below.
  void **cell = static_cast<void **>(malloc(sizeof(void *)));
  if (cell == nullptr) return;
  *cell = nullptr;
  (void)agent.session_open(kZelSessionKind, kZelSessionVersion, cell);

  char buffer[cache_layout::kRealmBufferSize];
  memset(buffer, 0, sizeof buffer);
  floor_read(floor.files[0], buffer);
  char *entry = static_cast<char *>(calloc(1, cache_layout::kEntryCopySize));
  if (entry != nullptr) {
    memcpy(entry, floor.host, strlen(floor.host));
    char host[cache_layout::kHostSize];
    memcpy(host, entry, strlen(entry) + 1);
    free(entry);

    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = kLookupSocketType;
    // to_chars writes no terminator, so one byte is held back; the longest int32_t text,
    // "-2147483648", takes 11 of the other 15.
    char port[16];
    *std::to_chars(port, port + sizeof port - 1, floor.port).ptr = '\0';
    struct addrinfo *list = nullptr;
    if (getaddrinfo(host, port, &hints, &list) == 0) {
      int addresses = 0;
      for (const struct addrinfo *at = list; at != nullptr; at = at->ai_next) {
        (void)count_address(&addresses, at->ai_socktype, at->ai_addr);
      }
      freeaddrinfo(list);
    }
  }
  (void)agent.session_close(*cell);
  free(cell);
}

void run_floor(const FloorCase &floor) {
  char buffer[cache_layout::kRealmBufferSize];
  // Each file overwrites the same buffer, which is never read and so needs no zeroing here.
  for (size_t i = 0; i < floor.file_count; ++i) floor_read(floor.files[i], buffer);

  struct addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = kLookupSocketType;
  char port[16];
  *std::to_chars(port, port + sizeof port - 1, floor.port).ptr = '\0';
  struct addrinfo *list = nullptr;
  if (getaddrinfo(floor.host, port, &hints, &list) == 0) freeaddrinfo(list);
}

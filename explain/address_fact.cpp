// SPDX-License-Identifier: MIT
#include "explain/address_fact.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "explain/names.h"

// Turns socket addresses into printable facts and compares two lookups by them. The list walk and
// the callback both go through address_fact, so facts read alike however the addresses arrived.
AddressFact address_fact(int socket_type, const struct sockaddr *address) {
  AddressFact fact;
  fact.socket_type = socket_type_name(socket_type);
  if (address == nullptr) {
    fact.family = "none";
    return fact;
  }
  fact.family = family_name(address->sa_family);
  char text[INET6_ADDRSTRLEN] = "";
  if (address->sa_family == AF_INET) {
    const auto *v4 = reinterpret_cast<const struct sockaddr_in *>(address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    // Socket addresses hold ports in network byte order: unconverted, port 88 would print as 22528
    // on a little-endian host.
    fact.port = ntohs(v4->sin_port);
  } else if (address->sa_family == AF_INET6) {
    const auto *v6 = reinterpret_cast<const struct sockaddr_in6 *>(address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    fact.port = ntohs(v6->sin6_port);
  }
  // Still empty for a family other than the two above.
  fact.address = text;
  return fact;
}

std::vector<AddressFact> address_facts(const struct addrinfo *list) {
  std::vector<AddressFact> facts;
  for (const struct addrinfo *entry = list; entry != nullptr; entry = entry->ai_next) {
    facts.push_back(address_fact(entry->ai_socktype, entry->ai_addr));
  }
  return facts;
}

int collect_address(void *data, int socket_type, struct sockaddr *address) {
  static_cast<std::vector<AddressFact> *>(data)->push_back(address_fact(socket_type, address));
  return 0;
}

bool same_answer(const LookupFact &a, const LookupFact &b) {
  // Equal sizes must be settled first, since the loop indexes both lists by a's length.
  if (a.result != b.result || a.addresses.size() != b.addresses.size()) return false;
  for (size_t i = 0; i < a.addresses.size(); ++i) {
    // Socket type is not compared, so entries differing only in that count as the same.
    if (a.addresses[i].address != b.addresses[i].address ||
        a.addresses[i].port != b.addresses[i].port) {
      return false;
    }
  }
  return true;
}

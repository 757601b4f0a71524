// SPDX-License-Identifier: MIT
// Turns the addresses the plug-in and the fallback hand out into printable
// facts.
#ifndef EXPLAIN_ADDRESS_FACT_H
#define EXPLAIN_ADDRESS_FACT_H

#include <netdb.h>
#include <sys/socket.h>

#include <vector>

#include "explain/facts.h"

// family, numeric address and port of address; socket_type as reported with it.
AddressFact address_fact(int socket_type, const struct sockaddr *address);

// Every entry of an address list, in list order.
std::vector<AddressFact> address_facts(const struct addrinfo *list);

// A lookup callback as the Kerberos library's: data is the
// std::vector<AddressFact> being filled, and 0 asks for every address.
int collect_address(void *data, int socket_type, struct sockaddr *address);

// Whether two lookups gave the same result and the same addresses and ports
// in the same order.
bool same_answer(const LookupFact &a, const LookupFact &b);

#endif  // EXPLAIN_ADDRESS_FACT_H

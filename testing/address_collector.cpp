// SPDX-License-Identifier: MIT
#include "testing/address_collector.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>

namespace zel_test {
namespace {

// Routes a plain function-pointer callback to the innermost collector alive on the calling thread:
// construction points this at the new collector, callback() records through it, and destruction
// restores the one before, so nested collectors must end in reverse order of creation.
thread_local AddressCollector *current = nullptr;

}  // namespace

std::string address_text(const struct sockaddr *address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address->sa_family == AF_INET) {
    const auto *in = reinterpret_cast<const struct sockaddr_in *>(address);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    // The port is held in network byte order: bytes 0x00 0x58 print as 88 on any host.
    return std::string(text) + ":" + std::to_string(ntohs(in->sin_port));
  }
  if (address->sa_family == AF_INET6) {
    const auto *in6 = reinterpret_cast<const struct sockaddr_in6 *>(address);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
  }
  return "?";
}

AddressCollector::AddressCollector(std::vector<int> results)
    : results_(std::move(results)), outer_(current) {
  current = this;
}

AddressCollector::~AddressCollector() {
  current = outer_;
}

int AddressCollector::callback(void *data, int socket_type, struct sockaddr *address) {
  // A call outside any collector is a fault of the test itself.
  if (current == nullptr) abort();
  CollectedAddress call{data, address, {socket_type, address_text(address)}};
  // Taken before the push, so n is this call's zero-based index: with results {0, 1} the second
  // call returns 1 and the third 0.
  const size_t n = current->calls_.size();
  current->calls_.push_back(std::move(call));
  return n < current->results_.size() ? current->results_[n] : 0;
}

}  // namespace zel_test

// SPDX-License-Identifier: MIT
// What the lookup's callback is handed, for tests that drive the plug-in's
// table. The collector is found through the calling thread, not through the
// callback's data, so that a test can hand any data and check that it comes
// back unchanged.
#ifndef TESTING_ADDRESS_COLLECTOR_H
#define TESTING_ADDRESS_COLLECTOR_H

#include <netinet/in.h>
#include <stdint.h>
#include <sys/socket.h>

#include <string>
#include <vector>

namespace zel_test {

// "a.b.c.d:port" or "[v6]:port"; "?" for any other family.
std::string address_text(const struct sockaddr *address);

// One call of the callback, copied out while the address was still alive.
struct CollectedAddress {
  void *data;
  int socket_type;
  const struct sockaddr *address;  // where the plug-in kept it
  std::string text;                // address_text of it
  uint32_t ipv4;                   // host byte order; 0 for anything that is not IPv4
  uint16_t port;                   // 0 for anything that is not IPv4
};

// Collects every call of callback() made on this thread while it lives; the
// n-th call returns results[n], 0 beyond.
class AddressCollector {
 public:
  explicit AddressCollector(std::vector<int> results = {});
  ~AddressCollector();
  AddressCollector(const AddressCollector &) = delete;
  AddressCollector &operator=(const AddressCollector &) = delete;

  // The lookup's callback.
  static int callback(void *data, int socket_type, struct sockaddr *address);

  const std::vector<CollectedAddress> &calls() const { return calls_; }

 private:
  std::vector<int> results_;
  std::vector<CollectedAddress> calls_;
  AddressCollector *outer_;
};

}  // namespace zel_test

#endif  // TESTING_ADDRESS_COLLECTOR_H

// SPDX-License-Identifier: MIT
// What the lookup's callback is handed, for tests that drive the plug-in's
// table. The collector is found through the calling thread, not through the
// callback's data, so that a test can hand any data and check that it comes
// back unchanged.
#ifndef TESTING_ADDRESS_COLLECTOR_H
#define TESTING_ADDRESS_COLLECTOR_H

#include <sys/socket.h>

#include <ostream>
#include <string>
#include <vector>

namespace zel_test {

// "a.b.c.d:port" or "[v6]:port"; "?" for any other family.
std::string address_text(const struct sockaddr *address);

// An address as the plug-in handed it on, to a callback or in a list it
// released: what compares and prints in every test.
struct SeenAddress {
  int socket_type;
  std::string text;  // address_text of it
  bool operator==(const SeenAddress &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const SeenAddress &seen) {
  return out << "{" << seen.socket_type << ", " << seen.text << "}";
}

// One call of the callback, copied out while the address was still alive.
struct CollectedAddress {
  void *data;
  const struct sockaddr *address;  // where the plug-in kept it
  SeenAddress seen;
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

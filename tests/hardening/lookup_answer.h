// SPDX-License-Identifier: MIT
// One lookup through the loaded plug-in's table, with every address the
// callback was handed, in a form that compares and prints.
#ifndef HARDENING_LOOKUP_ANSWER_H
#define HARDENING_LOOKUP_ANSWER_H

#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>
#include <netinet/in.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "testing/plugin_context.h"

namespace hardening {

// One address as the callback received it.
struct Reported {
  int socket_type;
  uint32_t ipv4;  // host byte order; 0 for anything that is not IPv4
  uint16_t port;
  bool operator==(const Reported &) const = default;
};

struct Answer {
  krb5_error_code code;
  std::vector<Reported> addresses;
};

Answer lookup(const zel_test::PluginContext &context, enum locate_service_type service,
              const char *realm, int socket_type = SOCK_DGRAM, int family = AF_INET);

// 127.0.0.N in host byte order.
constexpr uint32_t loopback(uint8_t n) {
  return 0x7f000000u | n;
}

std::string describe(const Answer &answer);

}  // namespace hardening

#endif  // HARDENING_LOOKUP_ANSWER_H

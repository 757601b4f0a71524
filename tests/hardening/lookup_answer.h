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

#include "testing/address_collector.h"
#include "testing/plugin_context.h"

namespace hardening {

using zel_test::SeenAddress;

struct Answer {
  krb5_error_code code;
  std::vector<SeenAddress> addresses;
};

Answer lookup(const zel_test::PluginContext &context, enum locate_service_type service,
              const char *realm, int socket_type = SOCK_DGRAM, int family = AF_INET);

// 127.0.0.N:port of socket_type, as the callback sees it.
inline SeenAddress loopback(int socket_type, int n, int port) {
  return {socket_type, "127.0.0." + std::to_string(n) + ":" + std::to_string(port)};
}

std::string describe(const Answer &answer);

}  // namespace hardening

#endif  // HARDENING_LOOKUP_ANSWER_H

// SPDX-License-Identifier: MIT
#include "tests/hardening/lookup_answer.h"

#include <cstdio>

#include "testing/address_collector.h"

namespace hardening {

Answer lookup(const zel_test::PluginContext &context, enum locate_service_type service,
              const char *realm, int socket_type, int family) {
  const zel_test::AddressCollector collector;
  Answer answer{0, {}};
  answer.code = context.table().lookup(context.data(), service, realm, socket_type, family,
                                       zel_test::AddressCollector::callback, nullptr);
  for (const zel_test::CollectedAddress &call : collector.calls()) {
    answer.addresses.push_back({call.socket_type, call.ipv4, call.port});
  }
  return answer;
}

std::string describe(const Answer &answer) {
  std::string text = "code " + std::to_string(answer.code) + " [";
  for (const Reported &r : answer.addresses) {
    char one[64];
    snprintf(one, sizeof one, " %u.%u.%u.%u:%u/%d", r.ipv4 >> 24, (r.ipv4 >> 16) & 0xff,
             (r.ipv4 >> 8) & 0xff, r.ipv4 & 0xff, r.port, r.socket_type);
    text += one;
  }
  return text + " ]";
}

}  // namespace hardening

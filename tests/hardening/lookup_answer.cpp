// SPDX-License-Identifier: MIT
#include "tests/hardening/lookup_answer.h"

#include <cstdio>

#include "testing/address_collector.h"

namespace hardening {

// The callback data passed is null, so the callback cannot reach the collector through it; the
// collector has to exist before the table's lookup runs. Addresses are copied out whatever the
// code, so a failing lookup that still called back shows both.
Answer lookup(const zel_test::PluginContext &context, enum locate_service_type service,
              const char *realm, int socket_type, int family) {
  const zel_test::AddressCollector collector;
  Answer answer{0, {}};
  answer.code = context.table().lookup(context.data(), service, realm, socket_type, family,
                                       zel_test::AddressCollector::callback, nullptr);
  for (const zel_test::CollectedAddress &call : collector.calls()) {
    answer.addresses.push_back(call.seen);
  }
  return answer;
}

std::string describe(const Answer &answer) {
  std::string text = "code " + std::to_string(answer.code) + " [";
  for (const SeenAddress &r : answer.addresses) {
    text += " " + r.text + "/" + std::to_string(r.socket_type);
  }
  return text + " ]";
}

}  // namespace hardening

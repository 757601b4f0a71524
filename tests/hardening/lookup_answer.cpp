#include "tests/hardening/lookup_answer.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdio>

namespace hardening {

namespace {

int collect(void *data, int socket_type, struct sockaddr *address) {
  Reported reported{socket_type, 0, 0};
  if (address->sa_family == AF_INET) {
    const auto *in = reinterpret_cast<const struct sockaddr_in *>(address);
    reported.ipv4 = ntohl(in->sin_addr.s_addr);
    reported.port = ntohs(in->sin_port);
  }
  static_cast<std::vector<Reported> *>(data)->push_back(reported);
  return 0;
}

}  // namespace

Answer lookup(const zel_test::PluginContext &context, enum locate_service_type service,
              const char *realm, int socket_type, int family) {
  Answer answer{0, {}};
  answer.code = context.table().lookup(context.data(), service, realm, socket_type, family, collect,
                                       &answer.addresses);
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

// SPDX-License-Identifier: MIT
// The whole cache-file fallback with fuzzed contents of the three cache
// files and a fuzzed realm, on the built-in paths. Runs only inside the
// private namespace of testing/run_in_namespace.sh (with the
// hardening hosts file), where the agent's state folder is a throwaway one.
//
// Input: a header of nine bytes, then the texts.
//   0      service type (value modulo 7)
//   1      bit 0/1/2: per-realm, domain, domain-controller file present;
//          bit 3: domain file holds the realm itself; bit 4: per-realm
//          file writable by others; bit 5: ask for IPv6
//   2      socket type: 0, stream or datagram (value modulo 3)
//   3-4    length of the realm, little-endian
//   5-6    length of the per-realm file's text
//   7-8    length of the domain file's text
//   rest   realm, per-realm text, domain text, and the domain-controller
//          text to the end, each cut to what is left
#include <ctype.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "cachefiles/cachefiles.h"
#include "cachefiles/layout.h"
#include "support/services.h"
#include "testing/state_dir.h"

namespace {

constexpr size_t kHeaderSize = 9;
constexpr size_t kNameMax = 255;

void require(bool holds) {
  if (!holds) abort();
}

struct Reader {
  const uint8_t *data;
  size_t size;

  std::string_view take(size_t wanted) {
    const size_t n = std::min(wanted, size);
    std::string_view taken(reinterpret_cast<const char *>(data), n);
    data += n;
    size -= n;
    return taken;
  }
};

size_t le16(const uint8_t *bytes) {
  return bytes[0] | (static_cast<size_t>(bytes[1]) << 8);
}

// The per-realm file's name as the fallback builds it, or empty when the
// realm can have none that this folder could hold.
std::string realm_file_for(const std::string &realm) {
  std::string lowered = realm.substr(0, cache_layout::kLoweredRealmSize - 1);
  for (char &c : lowered) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (lowered.find('/') != std::string::npos) return {};
  std::string name = zel_test::realm_file(lowered);
  return name.size() <= kNameMax ? name : std::string();
}

void check_answer(krb5_error_code result, const struct addrinfo *list, uint32_t service,
                  int socket_type) {
  const services::ServiceRow *row =
      services::service_row(static_cast<enum locate_service_type>(service));
  if (row == nullptr) require(result == KRB5KDC_ERR_SERVER_NOMATCH);
  require(result == 0 || result == KRB5_PLUGIN_NO_HANDLE || result == KRB5KDC_ERR_SERVER_NOMATCH);
  if (result != 0) {
    require(list == nullptr);
    return;
  }
  require(list != nullptr);
  const auto port = static_cast<uint16_t>(row->port);
  for (const struct addrinfo *entry = list; entry != nullptr; entry = entry->ai_next) {
    require(entry->ai_family == AF_INET);
    require(entry->ai_addr != nullptr && entry->ai_addr->sa_family == AF_INET);
    require(ntohs(reinterpret_cast<const struct sockaddr_in *>(entry->ai_addr)->sin_port) == port);
    if (socket_type != 0) require(entry->ai_socktype == socket_type);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (!zel_test::in_private_state_dir()) {
    fputs("fallback_fuzz: run through testing/run_in_namespace.sh\n", stderr);
    exit(2);
  }
  umask(022);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHeaderSize) return 0;
  const uint32_t service = data[0] % 7;
  const uint8_t flags = data[1];
  constexpr int kSocketTypes[] = {0, SOCK_STREAM, SOCK_DGRAM};
  const int socket_type = kSocketTypes[data[2] % 3];
  const int family = (flags & 32) != 0 ? AF_INET6 : AF_INET;
  Reader reader{data + kHeaderSize, size - kHeaderSize};
  const std::string_view realm_bytes = reader.take(le16(data + 3));
  const std::string_view realm_text = reader.take(le16(data + 5));
  const std::string_view domain_text = reader.take(le16(data + 7));
  const std::string_view controller_text = reader.take(reader.size);

  // The host passes a C string: the realm ends at its first zero byte.
  const std::string realm(realm_bytes.substr(0, realm_bytes.find('\0')));

  zel_test::clear_state_dir();
  const std::string realm_name = realm_file_for(realm);
  if ((flags & 1) != 0 && !realm_name.empty()) {
    zel_test::place_file(realm_name, realm_text);
    if ((flags & 16) != 0) chmod(zel_test::state_path(realm_name).c_str(), 0666);
  }
  if ((flags & 2) != 0) {
    zel_test::place_file(cache_layout::kDomainFileName,
                         (flags & 8) != 0 ? std::string_view(realm) : domain_text);
  }
  if ((flags & 4) != 0) {
    zel_test::place_file(cache_layout::kDomainControllerFileName, controller_text);
  }

  struct addrinfo *list = reinterpret_cast<struct addrinfo *>(&reader);
  const krb5_error_code result =
      lookup_from_cache(realm.c_str(), static_cast<enum locate_service_type>(service), socket_type,
                        family, &list, nullptr);
  check_answer(result, list, service, socket_type);
  if (result == 0) freeaddrinfo(list);
  return 0;
}

// SPDX-License-Identifier: MIT
#include <alloca.h>
#include <errno.h>
#include <string.h>

#include <string_view>

#include "cachefiles/cachefiles.h"
#include "cachefiles/copy_cut.h"
#include "cachefiles/layout.h"
#include "support/c_case.h"

uint64_t cache_file_buffer_size = cache_layout::kRealmBufferSize;

namespace {

using cache_layout::kHostSize;
using cache_layout::kLoweredRealmSize;
using cache_layout::ServiceRow;

// The domain and controller files are read straight into the host buffer.
static_assert(cache_layout::kNameFileBufferSize <= kHostSize);

// The agent names per-realm files with the realm lowered byte by byte, in
// the C locale whatever the host's; cut at 255 characters while lowering,
// in one pass over the realm.
void lower_realm(char (&lowered)[kLoweredRealmSize], const char *realm) {
  memset(lowered, 0, sizeof lowered);
  for (size_t i = 0; i + 1 < sizeof lowered && realm[i] != '\0'; ++i) {
    lowered[i] = c_case::lower(realm[i]);
  }
}

// The per-realm file decides whenever it was read: 0 with the host in host,
// or ENOMEM when its entry could not be copied; KRB5_PLUGIN_NO_HANDLE when
// it was not read and the domain files decide.
krb5_error_code host_from_realm_file(const char *lowered, const char *key,
                                     char (&host)[kHostSize]) {
  // A slash would lead the path out of the agent's directory.
  if (strchr(lowered, '/') != nullptr) return KRB5_PLUGIN_NO_HANDLE;

  // The folder's prefix and at most 255 characters: never cut. Copied by
  // hand because formatting costs more than the rest of the path work.
  constexpr std::string_view prefix = cache_layout::kRealmFilePathPrefix.view();
  char path[cache_layout::kPathSize];
  memcpy(path, prefix.data(), prefix.size());
  copy_cut(path + prefix.size(), cache_layout::kPathSize - prefix.size(), lowered);

  const auto size = static_cast<int32_t>(cache_file_buffer_size);
  char *text = static_cast<char *>(alloca(cache_file_buffer_size));
  memset(text, 0, cache_file_buffer_size);
  if (read_cache_file(path, text, size) != 1) return KRB5_PLUGIN_NO_HANDLE;
  return select_host(host, kHostSize, key, text) == 0 ? 0 : ENOMEM;
}

// For the agent's own domain, the domain controller serves every service.
bool host_from_domain_files(const char *lowered, char (&host)[kHostSize]) {
  if (read_cache_file(cache_layout::kDomainFile.c_str(), host, cache_layout::kNameFileBufferSize) !=
      1)
    return false;
  if (!c_case::equal_ignoring_case(lowered, host)) return false;
  return read_cache_file(cache_layout::kDomainControllerFile.c_str(), host,
                         cache_layout::kNameFileBufferSize) == 1;
}

}  // namespace

krb5_error_code lookup_from_cache(const char *realm, enum locate_service_type service_type,
                                  int32_t socket_type, int32_t /*address_family*/,
                                  struct addrinfo **list_out) {
  if (realm == nullptr) return KRB5KDC_ERR_SERVER_NOMATCH;
  // Nowhere to put a list is the caller's mistake, not an answer: a fixed
  // small code that no Kerberos result shares, as callers have always seen.
  if (list_out == nullptr) return 4;
  *list_out = nullptr;

  const ServiceRow *service = cache_layout::service_row(service_type);
  if (service == nullptr) return KRB5KDC_ERR_SERVER_NOMATCH;

  char lowered[kLoweredRealmSize];
  lower_realm(lowered, realm);

  char host[kHostSize];
  const krb5_error_code from_realm_file = host_from_realm_file(lowered, service->key, host);
  // A passing memory shortage is the host's to report, never a wrong host.
  if (from_realm_file == ENOMEM) return ENOMEM;
  if (from_realm_file != 0 && !host_from_domain_files(lowered, host)) {
    return KRB5_PLUGIN_NO_HANDLE;
  }
  return resolve_host(host, list_out, socket_type, service->port);
}

#include <alloca.h>
#include <ctype.h>
#include <string.h>
#include <strings.h>

#include <array>
#include <string_view>

#include "cachefiles/cachefiles.h"
#include "cachefiles/copy_cut.h"

uint64_t cache_file_buffer_size = 3136;

namespace {

constexpr std::string_view kRealmFileFormat = "/var/quellordix//kset.dc.%s";
// The format's fixed part; the realm takes the place of its "%s". Copied by
// hand because formatting costs more than the rest of the path work.
constexpr std::string_view kRealmFilePrefix =
    kRealmFileFormat.substr(0, kRealmFileFormat.size() - 2);
static_assert(kRealmFileFormat.ends_with("%s"));
constexpr char kDomainFile[] = "/var/quellordix//kset.domain";
constexpr char kDomainControllerFile[] = "/var/quellordix//kset.domaincontroller";

constexpr int32_t kRealmSize = 256;
constexpr int32_t kPathSize = 1024;
constexpr int32_t kHostSize = 1024;

struct ServiceRow {
  enum locate_service_type type;
  const char *key;
  int32_t port;
};

// The master KDC has no entry of its own: it is found exactly like a KDC.
constexpr std::array<ServiceRow, 3> kServices = {{
    {locate_service_kdc, "KDC:", 88},
    {locate_service_master_kdc, "KDC:", 88},
    {locate_service_kpasswd, "KPASSWD:", 464},
}};

const ServiceRow *service_row(enum locate_service_type type) {
  for (const ServiceRow &row : kServices) {
    if (static_cast<uint32_t>(row.type) == static_cast<uint32_t>(type)) return &row;
  }
  return nullptr;
}

// The agent names per-realm files with the realm lowered byte by byte.
void lower_realm(char (&lowered)[kRealmSize], const char *realm) {
  memset(lowered, 0, sizeof lowered);
  copy_cut(lowered, kRealmSize, realm);
  for (char *p = lowered; *p != '\0'; ++p) {
    *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  }
}

// The per-realm file decides whenever it was read; the host is in host.
bool host_from_realm_file(const char *lowered, const char *key, char (&host)[kHostSize]) {
  // A slash would lead the path out of the agent's directory.
  if (strchr(lowered, '/') != nullptr) return false;

  // At most 25 + 255 characters: never cut.
  char path[kPathSize];
  memcpy(path, kRealmFilePrefix.data(), kRealmFilePrefix.size());
  copy_cut(path + kRealmFilePrefix.size(), kPathSize - kRealmFilePrefix.size(), lowered);

  const auto size = static_cast<int32_t>(cache_file_buffer_size);
  char *text = static_cast<char *>(alloca(cache_file_buffer_size));
  memset(text, 0, cache_file_buffer_size);
  if (read_cache_file(path, text, size) != 1) return false;
  select_host(host, kHostSize, key, text);
  return true;
}

// For the agent's own domain, the domain controller serves every service.
bool host_from_domain_files(const char *lowered, char (&host)[kHostSize]) {
  if (read_cache_file(kDomainFile, host, kHostSize) != 1) return false;
  if (strcasecmp(lowered, host) != 0) return false;
  return read_cache_file(kDomainControllerFile, host, kHostSize) == 1;
}

}  // namespace

krb5_error_code lookup_from_cache(const char *realm, enum locate_service_type service_type,
                                  int32_t socket_type, int32_t /*address_family*/,
                                  struct addrinfo **list_out) {
  if (realm == nullptr) return KRB5KDC_ERR_SERVER_NOMATCH;
  if (list_out == nullptr) return 4;
  *list_out = nullptr;

  const ServiceRow *service = service_row(service_type);
  if (service == nullptr) return KRB5KDC_ERR_SERVER_NOMATCH;

  char lowered[kRealmSize];
  lower_realm(lowered, realm);

  char host[kHostSize];
  if (!host_from_realm_file(lowered, service->key, host) &&
      !host_from_domain_files(lowered, host)) {
    return KRB5_PLUGIN_NO_HANDLE;
  }
  return resolve_host(host, list_out, socket_type, service->port);
}

// SPDX-License-Identifier: MIT
#include <alloca.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <string_view>

#include "cachefiles/c_case.h"
#include "cachefiles/cachefiles.h"
#include "cachefiles/layout.h"
#include "support/services.h"

uint64_t cache_file_buffer_size = cache_layout::kRealmBufferSize;

namespace {

using cache_layout::kHostSize;
using cache_layout::kLoweredRealmSize;
using cache_layout::kPathSize;
using services::ServiceRow;

// The domain and controller files are read straight into the host buffer.
static_assert(cache_layout::kNameFileBufferSize <= kHostSize);

constexpr std::string_view kRealmPathPrefix = cache_layout::kRealmFilePathPrefix.view();

// The agent names per-realm files with the realm lowered byte by byte, in
// the C locale whatever the host's, and cut at 255 characters: lowered
// straight into the path after the folder's prefix, so the path is never
// cut, in the one pass that also looks for a slash, which would lead the
// path out of the agent's directory. True when the realm has one.
bool lower_realm_into_path(char (&path)[kPathSize], const char *realm) {
  memcpy(path, kRealmPathPrefix.data(), kRealmPathPrefix.size());
  char *lowered = path + kRealmPathPrefix.size();
  bool slash = false;
  size_t i = 0;
  for (; i + 1 < kLoweredRealmSize && realm[i] != '\0'; ++i) {
    lowered[i] = c_case::lower(realm[i]);
    slash |= realm[i] == '/';
  }
  lowered[i] = '\0';
  return slash;
}

constexpr auto kStateDirPath = cache_layout::join<cache_layout::kStateDir>();

// A failed open says ENOENT alike for a missing file and a missing folder;
// only a watcher asks which, so the plug-in's walk never pays for it.
bool state_dir_absent() {
  return access(kStateDirPath.c_str(), F_OK) != 0 && errno == ENOENT;
}

// One file of the walk: read, and told to the observer before anything in
// it is changed. The step is made only when someone watches.
[[gnu::always_inline]] inline int32_t read_observed(const char *path, char *buffer, int32_t size,
                                                    const CacheLookupObserver *observer) {
  if (observer == nullptr) return read_cache_file(path, buffer, size, nullptr);
  CacheFileRead read;
  const int32_t taken = read_cache_file(path, buffer, size, &read);
  const int32_t folder_absent = read.status == SAFE_NOT_FOUND && state_dir_absent() ? 1 : 0;
  const CacheFileStep step = {path, 1, size, read, taken == 1 ? buffer : nullptr, folder_absent};
  observer->file(observer->context, &step);
  return taken;
}

// The per-realm file decides whenever it was read: 0 with the host in host,
// or ENOMEM when its entry could not be copied; KRB5_PLUGIN_NO_HANDLE when
// it was not read and the domain files decide.
[[gnu::always_inline]] inline krb5_error_code host_from_realm_file(
    const char *path, bool slash, const ServiceRow &service, char (&host)[kHostSize],
    const CacheLookupObserver *observer) {
  if (slash) {
    if (observer != nullptr) {
      CacheFileStep step = {};
      step.path = path;
      step.read.bytes_read = -1;
      step.read.file_size = -1;
      observer->file(observer->context, &step);
    }
    return KRB5_PLUGIN_NO_HANDLE;
  }

  const uint64_t buffer_size = cache_file_buffer_size < cache_layout::kRealmBufferLimit
                                   ? cache_file_buffer_size
                                   : cache_layout::kRealmBufferLimit;
  const auto size = static_cast<int32_t>(buffer_size);
  char *text = static_cast<char *>(alloca(buffer_size));
  memset(text, 0, buffer_size);
  if (read_observed(path, text, size, observer) != 1) return KRB5_PLUGIN_NO_HANDLE;
  CacheEntryFound found = CACHE_ENTRY_NO_KEY;
  if (select_host(host, kHostSize, service.key, text, observer != nullptr ? &found : nullptr) != 0)
    return ENOMEM;
  if (observer != nullptr) {
    observer->host_chosen(observer->context, host,
                          found == CACHE_ENTRY_FOUND ? CACHE_HOST_ENTRY : CACHE_HOST_WHOLE_TEXT,
                          found, service.key, service.port);
  }
  return 0;
}

// For the agent's own domain, the domain controller serves every service.
[[gnu::always_inline]] inline bool host_from_domain_files(const char *lowered,
                                                          const ServiceRow &service,
                                                          char (&host)[kHostSize],
                                                          const CacheLookupObserver *observer) {
  if (read_observed(cache_layout::kDomainFile.c_str(), host, cache_layout::kNameFileBufferSize,
                    observer) != 1)
    return false;
  const bool matches = c_case::equal_ignoring_case(lowered, host);
  if (observer != nullptr) observer->domain_compared(observer->context, host, matches ? 1 : 0);
  if (!matches) return false;
  if (read_observed(cache_layout::kDomainControllerFile.c_str(), host,
                    cache_layout::kNameFileBufferSize, observer) != 1)
    return false;
  if (observer != nullptr) {
    observer->host_chosen(observer->context, host, CACHE_HOST_DOMAIN_CONTROLLER,
                          CACHE_ENTRY_UNSEARCHED, service.key, service.port);
  }
  return true;
}

// The walk itself, inlined twice into lookup_from_cache, so that the
// plug-in's, with no observer, has every step's report compiled away.
[[gnu::always_inline]] inline krb5_error_code walk(const char *realm,
                                                   services::ServiceType service_type,
                                                   int32_t socket_type, struct addrinfo **list_out,
                                                   const CacheLookupObserver *observer) {
  if (realm == nullptr) return KRB5KDC_ERR_SERVER_NOMATCH;
  // Nowhere to put a list is the caller's mistake, not an answer: a fixed
  // small code that no Kerberos result shares, as callers have always seen.
  if (list_out == nullptr) return 4;
  *list_out = nullptr;

  const ServiceRow *service = services::service_row(service_type);
  if (service == nullptr) return KRB5KDC_ERR_SERVER_NOMATCH;

  char path[kPathSize];
  const bool slash = lower_realm_into_path(path, realm);
  const char *lowered = path + kRealmPathPrefix.size();
  if (observer != nullptr) observer->realm_lowered(observer->context, lowered);

  char host[kHostSize];
  const krb5_error_code from_realm_file =
      host_from_realm_file(path, slash, *service, host, observer);
  // A passing memory shortage is the host's to report, never a wrong host.
  if (from_realm_file == ENOMEM) return ENOMEM;
  if (from_realm_file != 0 && !host_from_domain_files(lowered, *service, host, observer)) {
    return KRB5_PLUGIN_NO_HANDLE;
  }
  if (observer == nullptr)
    return resolve_host(host, list_out, socket_type, service->port_text.data(), nullptr);
  int32_t resolver_error = 0;
  const krb5_error_code result =
      resolve_host(host, list_out, socket_type, service->port_text.data(), &resolver_error);
  observer->resolved(observer->context, socket_type, resolver_error, result);
  return result;
}

}  // namespace

// The plug-in's walk, which nobody watches, is the first copy.
krb5_error_code lookup_from_cache(const char *realm, services::ServiceType service_type,
                                  int32_t socket_type, int32_t /*address_family*/,
                                  struct addrinfo **list_out, const CacheLookupObserver *observer) {
  if (observer == nullptr) return walk(realm, service_type, socket_type, list_out, nullptr);
  return walk(realm, service_type, socket_type, list_out, observer);
}

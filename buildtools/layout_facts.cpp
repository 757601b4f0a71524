// SPDX-License-Identifier: MIT
// Prints the cache-file layout, and the folder the agent's client library is
// installed in, as KEY='value' lines, which a shell script can
// source and a Python script can split, so that the scripted tests and tools
// take the layout from the headers the plug-in is built with rather than
// from copies of their own. Only the facts a script reads are printed.
//
// Usage: layout_facts > FILE. Each value is quoted for the shell; none holds
// a quote of its own.
#include <stdio.h>

#include <string>
#include <string_view>

#include "cachefiles/layout.h"
#include "support/services.h"

namespace {

void fact(std::string_view key, std::string_view value) {
  printf("ZEL_LAYOUT_%.*s='%.*s'\n", static_cast<int>(key.size()), key.data(),
         static_cast<int>(value.size()), value.data());
}

void number_fact(std::string_view key, long value) {
  printf("ZEL_LAYOUT_%.*s=%ld\n", static_cast<int>(key.size()), key.data(), value);
}

// ZEL_LAYOUT_<NAME>_KEY, the per-realm entry of the service of type.
void entry_key_fact(std::string_view name, enum locate_service_type type) {
  fact(std::string(name) + "_KEY", services::service_row(type)->key);
}

}  // namespace

int main() {
  using namespace cache_layout;
  fact("STATE_DIR", kStateDir);
  fact("REALM_FILE_PREFIX", kRealmFilePrefix);
  fact("DOMAIN_FILE_NAME", kDomainFileName);
  fact("DOMAIN_CONTROLLER_FILE_NAME", kDomainControllerFileName);
  fact("REALM_FILE_PATH_PREFIX", kRealmFilePathPrefix.view());
  fact("DOMAIN_FILE", kDomainFile.view());
  fact("DOMAIN_CONTROLLER_FILE", kDomainControllerFile.view());
  number_fact("REALM_BUFFER_SIZE", kRealmBufferSize);
  fact("AGENT_LIBDIR", ZEL_AGENT_LIBDIR);
  entry_key_fact("KDC", locate_service_kdc);
  entry_key_fact("KPASSWD", locate_service_kpasswd);
  return fflush(stdout) == 0 ? 0 : 1;
}

// SPDX-License-Identifier: MIT
// Prints the cache-file layout, the folder the agent's client library is
// installed in, and the folder the build puts the agent stand-in in,
// relative to the build folder (ZEL_LAYOUT_STANDIN_DIR), as KEY='value'
// lines, which a shell script can source and a Python script can split, so
// that the scripted tests and tools take the layout from the headers the
// plug-in is built with rather than from copies of their own: the layout
// facts a script reads, and every service of support/services.h.
//
// Usage: layout_facts > FILE. Each value is quoted for the shell; none holds
// a quote of its own.
#include <ctype.h>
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

// ZEL_LAYOUT_SERVICES, the services' names in the table's order, and for
// each ZEL_LAYOUT_<NAME>_TYPE, _KEY, _PORT and _AGENT_CODE, NAME in upper
// case.
void service_facts() {
  std::string names;
  for (const services::ServiceRow &row : services::kServices) {
    if (!names.empty()) names += ' ';
    names += row.name;
    std::string prefix;
    for (const char *c = row.name; *c != '\0'; ++c) prefix += static_cast<char>(toupper(*c));
    number_fact(prefix + "_TYPE", row.type);
    fact(prefix + "_KEY", row.key);
    number_fact(prefix + "_PORT", row.port);
    number_fact(prefix + "_AGENT_CODE", static_cast<long>(row.agent_code));
  }
  fact("SERVICES", names);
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
  fact("STANDIN_DIR", ZEL_STANDIN_SUBDIR);
  service_facts();
  return fflush(stdout) == 0 ? 0 : 1;
}

// SPDX-License-Identifier: MIT
// The services an administrator can ask about, by the names the command
// line takes, each with the fallback's own entry key and port for it.
#ifndef EXPLAIN_SERVICES_H
#define EXPLAIN_SERVICES_H

#include <array>
#include <string_view>

#include "cachefiles/layout.h"

struct NamedService {
  std::string_view name;
  cache_layout::ServiceRow row;
};

inline constexpr std::array<NamedService, 3> kServices = {{
    {"kdc", cache_layout::kServices[0]},
    {"master_kdc", cache_layout::kServices[1]},
    {"kpasswd", cache_layout::kServices[2]},
}};
static_assert(kServices[0].row.type == locate_service_kdc &&
                  kServices[1].row.type == locate_service_master_kdc &&
                  kServices[2].row.type == locate_service_kpasswd,
              "each name must stand beside its own service's row");

// The service named name, or null.
inline const NamedService *find_service(std::string_view name) {
  for (const NamedService &service : kServices) {
    if (service.name == name) return &service;
  }
  return nullptr;
}

#endif  // EXPLAIN_SERVICES_H

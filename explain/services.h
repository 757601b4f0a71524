// The services an administrator can ask about, with the entry key and port
// the cache-file fallback uses for each. This mirrors the fallback's own
// service table; fallback_trace compares its predictions with the real
// lookup_from_cache on every run, so a drift shows as a disagreement.
#ifndef EXPLAIN_SERVICES_H
#define EXPLAIN_SERVICES_H

#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>

#include <array>
#include <string_view>

struct ServiceRow {
  std::string_view name;
  enum locate_service_type type;
  std::string_view key;
  int port;
};

inline constexpr std::array<ServiceRow, 3> kServices = {{
    {"kdc", locate_service_kdc, "KDC:", 88},
    {"master_kdc", locate_service_master_kdc, "KDC:", 88},
    {"kpasswd", locate_service_kpasswd, "KPASSWD:", 464},
}};

// The row named name, or null.
inline const ServiceRow *find_service(std::string_view name) {
  for (const ServiceRow &row : kServices) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

#endif  // EXPLAIN_SERVICES_H

// SPDX-License-Identifier: MIT
// The services the plug-in answers for, one row each, keyed by the Kerberos
// library's service type: what the agent calls the service, which entry of
// the per-realm cache file names its host, the well-known port the fallback
// resolves it on, and the name the explain command takes and prints. Every
// part of the tree that needs one of these facts takes it from here.
#ifndef SUPPORT_SERVICES_H
#define SUPPORT_SERVICES_H

#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>
#include <stddef.h>
#include <stdint.h>

#include <array>
#include <type_traits>

namespace services {

// The service type as the host passes it: the integer that carries its C
// enumeration (the C headers of the tree spell it unsigned int). A C caller
// may pass any value of it, 258 say, where C++ could not hold that value in
// the enumeration's own type without undefined behaviour; the plug-in takes
// the integer and compares it.
using ServiceType = unsigned int;
static_assert(std::is_same_v<std::underlying_type_t<enum locate_service_type>, ServiceType>);

// A port's decimal text, terminated: five digits at most.
using PortText = std::array<char, 6>;

struct ServiceRow {
  enum locate_service_type type;
  uint32_t agent_code;
  const char *key;
  int32_t port;
  // The port in decimal, as the resolver takes it: made from port when the
  // plug-in is compiled rather than written on every lookup.
  PortText port_text;
  const char *name;
};

// A port's text as "%d" writes it.
constexpr PortText decimal_text(int32_t port) {
  size_t digits = 1;
  for (int32_t rest = port; rest >= 10; rest /= 10) ++digits;
  PortText text{};
  for (size_t i = digits; i-- > 0; port /= 10) text[i] = static_cast<char>('0' + port % 10);
  return text;
}

// One row, with its port spelled once.
template <int32_t Port>
constexpr ServiceRow service(enum locate_service_type type, uint32_t agent_code, const char *key,
                             const char *name) {
  static_assert(Port > 0 && Port <= 65535, "a port is 1 to 65535");
  return {type, agent_code, key, Port, decimal_text(Port), name};
}

// The master KDC has no entry, code or port of its own: it is found exactly
// like a KDC.
inline constexpr std::array<ServiceRow, 3> kServices = {{
    service<88>(locate_service_kdc, 2, "KDC:", "kdc"),
    service<88>(locate_service_master_kdc, 2, "KDC:", "master_kdc"),
    service<464>(locate_service_kpasswd, 3, "KPASSWD:", "kpasswd"),
}};

// The row for type, or null for a type the plug-in does not serve: whatever
// value a caller passes, only these match.
constexpr const ServiceRow *service_row(ServiceType type) {
  for (const ServiceRow &row : kServices) {
    if (static_cast<ServiceType>(row.type) == type) return &row;
  }
  return nullptr;
}

// Whether the table has a row for type; compared by value alone, so that it
// stays a constant expression where a sanitizer build will not compare the
// table's addresses with null at compile time.
constexpr bool serves(ServiceType type) {
  for (const ServiceRow &row : kServices) {
    if (static_cast<ServiceType>(row.type) == type) return true;
  }
  return false;
}

}  // namespace services

#endif  // SUPPORT_SERVICES_H

// SPDX-License-Identifier: MIT
// The services an administrator can ask about, by the names the command
// line takes.
#ifndef EXPLAIN_SERVICES_H
#define EXPLAIN_SERVICES_H

#include <string_view>

#include "support/services.h"

// The service the command line names, or null.
inline const services::ServiceRow *find_service(std::string_view name) {
  for (const services::ServiceRow &service : services::kServices) {
    if (service.name == name) return &service;
  }
  return nullptr;
}

#endif  // EXPLAIN_SERVICES_H

// SPDX-License-Identifier: MIT
#include "locator/locator.h"
#include "locator/lookup_walk.h"

// The host's lookup: nobody watches it.
krb5_error_code locator_lookup(void *cell, services::ServiceType service_type, const char *realm,
                               int socket_type, int address_family,
                               int (*callback)(void *, int, struct sockaddr *),
                               void *callback_data) {
  return lookup_walk::walk(cell, service_type, realm, socket_type, address_family, callback,
                           callback_data, nullptr);
}

// The host's C code passes its enumeration in this very integer. A second
// name for the same code rather than a function that takes the enumeration
// and converts it: that function would itself hold a value like 258 in a
// type that cannot.
krb5_error_code locator_lookup_entry(void *cell, enum locate_service_type service_type,
                                     const char *realm, int socket_type, int address_family,
                                     int (*callback)(void *, int, struct sockaddr *),
                                     void *callback_data) __attribute__((alias("locator_lookup")));

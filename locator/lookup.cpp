// SPDX-License-Identifier: MIT
#include "locator/locator.h"
#include "locator/lookup_walk.h"

// The host's lookup: nobody watches it.
krb5_error_code locator_lookup(void *cell, enum locate_service_type service_type, const char *realm,
                               int socket_type, int address_family,
                               int (*callback)(void *, int, struct sockaddr *),
                               void *callback_data) {
  return lookup_walk::walk(cell, service_type, realm, socket_type, address_family, callback,
                           callback_data, nullptr);
}

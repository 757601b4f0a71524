// SPDX-License-Identifier: MIT
// Never linked into the plug-in: only the explain command watches the walk.
#include "locator/observed_lookup.h"

#include "locator/lookup_walk.h"

krb5_error_code locator_lookup_observed(void *cell, services::ServiceType service_type,
                                        const char *realm, int socket_type, int address_family,
                                        int (*callback)(void *, int, struct sockaddr *),
                                        void *callback_data, const LocatorObserver *observer) {
  return lookup_walk::walk(cell, service_type, realm, socket_type, address_family, callback,
                           callback_data, observer);
}

// SPDX-License-Identifier: MIT
// The three operations of the plug-in table. They are reached only through
// service_locator; the shared object exports no function names.
#ifndef LOCATOR_LOCATOR_H
#define LOCATOR_LOCATOR_H

#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>
#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The table the Kerberos library looks up by name after loading the object.
 * Only declared here; its definition is constinit. This attribute is what
 * exports it: the plug-in's code is built hidden, and the face check fails
 * on any other symbol the object exports. */
extern __attribute__((visibility("default"))) const krb5plugin_service_locate_ftable
    service_locator; /* NOLINT(bugprone-dynamic-static-initializers) */

/* What the plug-in keeps per Kerberos context, which the host holds as an
 * opaque pointer: the agent session, null when none could be opened. */
struct LocatorCell {
  void *session;
};

/* Per-context set-up: -1 inside the agent itself, ENOMEM without a cell,
 * otherwise 0 with a LocatorCell in *slot. */
krb5_error_code locator_init(krb5_context context, void **slot);

/* Per-context tear-down of the LocatorCell: closes the session and frees
 * the cell. */
void locator_fini(void *cell);

/* Reports every address of the service through callback; cell is the
 * context's LocatorCell, service_type the integer the host's enumeration is
 * passed in, whatever its value. */
krb5_error_code locator_lookup(void *cell, unsigned int service_type, const char *realm,
                               int socket_type, int address_family,
                               int (*callback)(void *, int, struct sockaddr *),
                               void *callback_data);

/* locator_lookup itself under the type the host's table gives it. */
krb5_error_code locator_lookup_entry(void *cell, enum locate_service_type service_type,
                                     const char *realm, int socket_type, int address_family,
                                     int (*callback)(void *, int, struct sockaddr *),
                                     void *callback_data);

#ifdef __cplusplus
}
#endif

#endif /* LOCATOR_LOCATOR_H */

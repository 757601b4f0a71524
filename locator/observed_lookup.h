// SPDX-License-Identifier: MIT
// The plug-in's lookup told step by step as it happens, for a caller that
// must explain an answer (the explain command, which links the plug-in's own
// code beside its own). The plug-in passes no observer and has none of this
// compiled in.
//
// Hidden like the rest of the plug-in's code: never exported.
#ifndef LOCATOR_OBSERVED_LOOKUP_H
#define LOCATOR_OBSERVED_LOOKUP_H

#include <netdb.h>
#include <stdint.h>

#include "cachefiles/cachefiles.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Every function slot must be set; the pointers passed live only during the
 * call. */
typedef struct LocatorObserver {
  void *context;
  /* The agent was asked: its status and, with status 0, the list it handed
   * over (null when empty). Not told when the context has no session. */
  void (*agent_answered)(void *context, int32_t status, const struct addrinfo *list);
  /* The cache-file fallback was asked, and answered result. */
  void (*fallback_answered)(void *context, krb5_error_code result);
  /* Watches the fallback's walk; null leaves the walk unwatched. */
  const CacheLookupObserver *fallback;
} LocatorObserver;

/* locator_lookup, telling observer each step; observer is never null. */
krb5_error_code locator_lookup_observed(void *cell, unsigned int service_type, const char *realm,
                                        int socket_type, int address_family,
                                        int (*callback)(void *, int, struct sockaddr *),
                                        void *callback_data, const LocatorObserver *observer);

#ifdef __cplusplus
}
#endif

#endif /* LOCATOR_OBSERVED_LOOKUP_H */

// SPDX-License-Identifier: MIT
// The lookup itself, inlined into the plug-in's locator_lookup, which has no
// observer and so every report compiled away, and into the explain command's
// locator_lookup_observed: the one walk both run.
#ifndef LOCATOR_LOOKUP_WALK_H
#define LOCATOR_LOOKUP_WALK_H

#include <stdint.h>

#include "cachefiles/cachefiles.h"
#include "locator/agent_client.h"
#include "locator/locator.h"
#include "locator/observed_lookup.h"
#include "support/addrinfo_list.h"
#include "support/services.h"

namespace lookup_walk {

inline constexpr int32_t kAgentAnswered = 0;
inline constexpr int32_t kAgentDeclined = 36;

// Ask the agent, fall back to its cache files when it has no answer, and hand
// every address to the host's callback until it says stop.
[[gnu::always_inline]] inline krb5_error_code walk(void *cell, services::ServiceType service_type,
                                                   const char *realm, int socket_type,
                                                   int address_family,
                                                   int (*callback)(void *, int, struct sockaddr *),
                                                   void *callback_data,
                                                   const LocatorObserver *observer) {
  krb5_error_code result = KRB5_PLUGIN_NO_HANDLE;
  // The agent knows two services; the master KDC is asked for as a KDC.
  const services::ServiceRow *service = services::service_row(service_type);
  if (service == nullptr) return KRB5_PLUGIN_NO_HANDLE;

  AddrInfoList list;
  bool agent_answered = false;
  if (void *session = static_cast<const LocatorCell *>(cell)->session; session != nullptr) {
    // The agent hands its list over only with status 0; whatever it leaves
    // in the pointer otherwise may still be its own, so it is never touched.
    // The agent takes the family before the socket type.
    struct addrinfo *agent_list = nullptr;
    const int32_t status = zelLocateService(session, realm, service->agent_code, address_family,
                                            socket_type, &agent_list);
    if (observer != nullptr) {
      observer->agent_answered(observer->context, status,
                               status == kAgentAnswered ? agent_list : nullptr);
    }
    if (status == kAgentDeclined) return KRB5_PLUGIN_NO_HANDLE;
    agent_answered = status == kAgentAnswered;
    if (agent_answered) list.reset(agent_list);
  }
  if (!agent_answered) {
    result = lookup_from_cache(realm, service_type, socket_type, address_family, list.out(),
                               observer != nullptr ? observer->fallback : nullptr);
    if (observer != nullptr) observer->fallback_answered(observer->context, result);
    if (result != 0) return result;
  }

  // A non-zero callback result goes back to the host unchanged: it is how
  // the host's own failure to take an address, out of memory above all,
  // reaches it and ends the lookup.
  for (const struct addrinfo *entry = list.get(); entry != nullptr; entry = entry->ai_next) {
    result = callback(callback_data, entry->ai_socktype, entry->ai_addr);
    if (result != 0) break;
  }
  return result;
}

}  // namespace lookup_walk

#endif  // LOCATOR_LOOKUP_WALK_H

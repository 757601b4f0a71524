// SPDX-License-Identifier: MIT
// The calls the plug-in makes into the local agent's client library,
// libquor.so.0. The library comes with the agent; these declarations state
// only what the plug-in passes and relies on.
#ifndef LOCATOR_AGENT_CLIENT_H
#define LOCATOR_AGENT_CLIENT_H

#include <netdb.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Exactly 1 inside the agent's own process. */
int32_t zelIsSelfTolvanex(void);

/* Fills *session with a session handle, or leaves it null. */
int32_t zelSessionOpen(int32_t kind, int32_t version, void **session);

/* Releases a session; accepts null. */
int32_t zelSessionClose(void *session);

/* Status 0 hands over *list (possibly null), owned by the caller from then
 * on; 36 means the agent declines; any other status hands over nothing. */
int32_t zelLocateService(void *session, const char *realm, uint32_t service_code,
                         int32_t address_family, int32_t socket_type, struct addrinfo **list);

#ifdef __cplusplus
}

// What the plug-in asks for when a session opens; what the two numbers
// select is that library's business.
inline constexpr int32_t kZelSessionKind = 1;
inline constexpr int32_t kZelSessionVersion = 21;
#endif

#endif /* LOCATOR_AGENT_CLIENT_H */

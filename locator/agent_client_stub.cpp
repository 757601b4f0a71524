// SPDX-License-Identifier: MIT
// What the plug-in is linked against in place of the agent's client library:
// the four calls of agent_client.h under the library's soname, so that the
// link records NEEDED libquor.so.0 and -z defs finds every symbol. Never
// loaded at run time (the agent's real library, or the scripted stand-in in
// tests, is), so the bodies only have to exist.
#include "locator/agent_client.h"

int32_t zelIsSelfTolvanex(void) {
  return 0;
}

int32_t zelSessionOpen(int32_t /*kind*/, int32_t /*version*/, void **session) {
  *session = nullptr;
  return 0;
}

int32_t zelSessionClose(void * /*session*/) {
  return 0;
}

int32_t zelLocateService(void * /*session*/, const char * /*realm*/, uint32_t /*service_code*/,
                         int32_t /*address_family*/, int32_t /*socket_type*/,
                         struct addrinfo ** /*list*/) {
  return 1;
}

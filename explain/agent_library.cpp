// SPDX-License-Identifier: MIT
#include "explain/agent_library.h"

#include <dlfcn.h>

// Hidden, so that these definitions can never stand in for the library's own
// calls inside the plug-in that the command loads beside them.
#pragma GCC visibility push(hidden)
#include "locator/agent_client.h"
#pragma GCC visibility pop

namespace {

// The slot types are taken from the declarations in agent_client.h, so they follow any change made
// there. All slots stay null until a bind succeeds.
struct Bound {
  void *handle = nullptr;
  decltype(&zelIsSelfTolvanex) is_self = nullptr;
  decltype(&zelSessionOpen) session_open = nullptr;
  decltype(&zelSessionClose) session_close = nullptr;
  decltype(&zelLocateService) locate_service = nullptr;
};

Bound bound;

template <typename F>
bool bind(void *handle, const char *name, F &slot) {
  // dlsym knows nothing of types, so the cast relies on the header matching the library that was
  // loaded.
  slot = reinterpret_cast<F>(dlsym(handle, name));
  return slot != nullptr;
}

}  // namespace

bool bind_agent_library(const std::string &path, std::string &error) {
  // Dropping the earlier library first means a failed bind leaves nothing bound.
  unbind_agent_library();
  // Local, so that nothing loaded later binds to this copy by name.
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char *text = dlerror();
    error = text != nullptr ? text : "unknown dynamic loader error";
    return false;
  }
  // Filled apart from bound and copied over only when all four names are found, so no half-bound
  // set is ever seen.
  Bound calls;
  calls.handle = handle;
  if (!bind(handle, "zelIsSelfTolvanex", calls.is_self) ||
      !bind(handle, "zelSessionOpen", calls.session_open) ||
      !bind(handle, "zelSessionClose", calls.session_close) ||
      !bind(handle, "zelLocateService", calls.locate_service)) {
    // Read before dlclose, which may replace the loader's message.
    const char *text = dlerror();
    error = text != nullptr ? text : "a call of the agent's client library is missing";
    dlclose(handle);
    return false;
  }
  bound = calls;
  return true;
}

void unbind_agent_library() {
  if (bound.handle != nullptr) dlclose(bound.handle);
  // Clears the pointers too, since they would lead into unloaded code.
  bound = Bound{};
}

// This and the next three definitions satisfy the linked plug-in code and pass each call on
// unchanged. They do not test for null, so a bind must have succeeded.
int32_t zelIsSelfTolvanex(void) {
  return bound.is_self();
}

int32_t zelSessionOpen(int32_t kind, int32_t version, void **session) {
  return bound.session_open(kind, version, session);
}

int32_t zelSessionClose(void *session) {
  return bound.session_close(session);
}

int32_t zelLocateService(void *session, const char *realm, uint32_t service_code,
                         int32_t address_family, int32_t socket_type, struct addrinfo **list) {
  return bound.locate_service(session, realm, service_code, address_family, socket_type, list);
}

// SPDX-License-Identifier: MIT
#include "testing/loaded_plugin.h"

#include <dlfcn.h>

namespace zel_test {

// Loads a shared object and looks up its service_locator table; on either failure table_ stays
// null and error_ holds the reason, and the destructor closes whatever handle was obtained.
LoadedPlugin::LoadedPlugin(const char *path) {
  handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    error_ = dlerror();
    return;
  }
  table_ = static_cast<const krb5plugin_service_locate_ftable *>(dlsym(handle_, "service_locator"));
  if (table_ == nullptr) error_ = std::string("no service_locator in ") + path;
}

LoadedPlugin::~LoadedPlugin() {
  if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace zel_test

/*
 * Loads the built plug-in, calls it through its function table and turns what the callback
 * receives into answers that can be compared and printed. A LoadedPlugin must outlive each
 * PluginContext made from its table, because the context calls fini through a reference into the
 * shared object.
 */
#include "hardening/plugin_table.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <cstdio>

namespace hardening {

LoadedPlugin::LoadedPlugin() {
  handle_ = dlopen(ZEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    error_ = dlerror();
    return;
  }
  table_ = static_cast<const krb5plugin_service_locate_ftable *>(dlsym(handle_, "service_locator"));
  if (table_ == nullptr) error_ = "no service_locator in " ZEL_PLUGIN_PATH;
}

LoadedPlugin::~LoadedPlugin() {
  if (handle_ != nullptr) dlclose(handle_);
}

// data_ is declared before init_result_, so it is already null when init receives its address; in
// the other order its initialiser would wipe what init stored.
PluginContext::PluginContext(const krb5plugin_service_locate_ftable &table)
    : table_(table), init_result_(table.init(nullptr, &data_)) {}

PluginContext::~PluginContext() {
  if (init_result_ == 0) table_.fini(data_);
}

namespace {

// Returns 0 so that the lookup goes on; an address that is not IPv4 is still recorded, with port
// 0.
int collect(void *data, int socket_type, struct sockaddr *address) {
  Reported reported{socket_type, 0, 0};
  if (address->sa_family == AF_INET) {
    const auto *in = reinterpret_cast<const struct sockaddr_in *>(address);
    reported.ipv4 = ntohl(in->sin_addr.s_addr);
    reported.port = ntohs(in->sin_port);
  }
  static_cast<std::vector<Reported> *>(data)->push_back(reported);
  return 0;
}

}  // namespace

Answer lookup(const PluginContext &context, enum locate_service_type service, const char *realm,
              int socket_type, int family) {
  Answer answer{0, {}};
  answer.code = context.table().lookup(context.data(), service, realm, socket_type, family, collect,
                                       &answer.addresses);
  return answer;
}

std::string describe(const Answer &answer) {
  std::string text = "code " + std::to_string(answer.code) + " [";
  for (const Reported &r : answer.addresses) {
    char one[64];
    snprintf(one, sizeof one, " %u.%u.%u.%u:%u/%d", r.ipv4 >> 24, (r.ipv4 >> 16) & 0xff,
             (r.ipv4 >> 8) & 0xff, r.ipv4 & 0xff, r.port, r.socket_type);
    text += one;
  }
  return text + " ]";
}

}  // namespace hardening

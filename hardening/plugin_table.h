// The built plug-in as the Kerberos library sees it: loaded with dlopen and
// reached only through its exported table.
#ifndef HARDENING_PLUGIN_TABLE_H
#define HARDENING_PLUGIN_TABLE_H

#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>
#include <netinet/in.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace hardening {

// Keeps the shared object loaded for as long as it lives.
class LoadedPlugin {
 public:
  LoadedPlugin();
  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin &) = delete;
  LoadedPlugin &operator=(const LoadedPlugin &) = delete;

  // Null when loading failed; error() says why.
  const krb5plugin_service_locate_ftable *table() const { return table_; }
  const std::string &error() const { return error_; }

 private:
  void *handle_ = nullptr;
  const krb5plugin_service_locate_ftable *table_ = nullptr;
  std::string error_;
};

// One Kerberos context's worth of plug-in state, from init to fini.
class PluginContext {
 public:
  explicit PluginContext(const krb5plugin_service_locate_ftable &table);
  ~PluginContext();
  PluginContext(const PluginContext &) = delete;
  PluginContext &operator=(const PluginContext &) = delete;

  krb5_error_code init_result() const { return init_result_; }
  const krb5plugin_service_locate_ftable &table() const { return table_; }
  void *data() const { return data_; }

 private:
  const krb5plugin_service_locate_ftable &table_;
  void *data_ = nullptr;
  krb5_error_code init_result_;
};

// One address as the callback received it.
struct Reported {
  int socket_type;
  uint32_t ipv4;  // host byte order; 0 for anything that is not IPv4
  uint16_t port;
  bool operator==(const Reported &) const = default;
};

struct Answer {
  krb5_error_code code;
  std::vector<Reported> addresses;
};

// One lookup through the table, collecting every address reported.
Answer lookup(const PluginContext &context, enum locate_service_type service, const char *realm,
              int socket_type = SOCK_DGRAM, int family = AF_INET);

// 127.0.0.N in host byte order.
constexpr uint32_t loopback(uint8_t n) {
  return 0x7f000000u | n;
}

std::string describe(const Answer &answer);

}  // namespace hardening

#endif  // HARDENING_PLUGIN_TABLE_H

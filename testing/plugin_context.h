// SPDX-License-Identifier: MIT
// One Kerberos context's worth of plug-in state, from init to fini.
#ifndef TESTING_PLUGIN_CONTEXT_H
#define TESTING_PLUGIN_CONTEXT_H

#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>

namespace zel_test {

class PluginContext {
 public:
  explicit PluginContext(const krb5plugin_service_locate_ftable &table);
  ~PluginContext();
  PluginContext(const PluginContext &) = delete;
  PluginContext &operator=(const PluginContext &) = delete;

  // fini is only owed for a context whose init succeeded.
  krb5_error_code init_result() const { return init_result_; }
  const krb5plugin_service_locate_ftable &table() const { return table_; }
  void *data() const { return data_; }

 private:
  const krb5plugin_service_locate_ftable &table_;
  void *data_ = nullptr;
  krb5_error_code init_result_;
};

}  // namespace zel_test

#endif  // TESTING_PLUGIN_CONTEXT_H

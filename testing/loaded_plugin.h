// SPDX-License-Identifier: MIT
// The built plug-in as the Kerberos library meets it: loaded with dlopen and
// reached only through its exported table service_locator.
#ifndef TESTING_LOADED_PLUGIN_H
#define TESTING_LOADED_PLUGIN_H

#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>

#include <string>

namespace zel_test {

// Keeps the shared object loaded for as long as it lives. Failure is a value,
// not an exception, so that a gtest fixture can assert on it with the reason
// and a program can turn it into its own kind of error.
class LoadedPlugin {
 public:
  explicit LoadedPlugin(const char *path);
  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin &) = delete;
  LoadedPlugin &operator=(const LoadedPlugin &) = delete;

  // Null when loading failed; error() says why.
  const krb5plugin_service_locate_ftable *table() const { return table_; }
  const std::string &error() const { return error_; }

  // For what the table cannot tell: other symbols, where the object lies.
  void *handle() const { return handle_; }

 private:
  void *handle_ = nullptr;
  const krb5plugin_service_locate_ftable *table_ = nullptr;
  std::string error_;
};

}  // namespace zel_test

#endif  // TESTING_LOADED_PLUGIN_H

// The built plug-in as the Kerberos library meets it: loaded with dlopen and
// reached only through its exported table service_locator.
#ifndef BENCH_PLUGIN_UNDER_TEST_H
#define BENCH_PLUGIN_UNDER_TEST_H

#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>

#include <stdint.h>

#include <string>

class PluginUnderTest {
 public:
  // Loads the shared object at path; throws std::runtime_error when the
  // object or its table cannot be had.
  explicit PluginUnderTest(const std::string &path);
  ~PluginUnderTest();
  PluginUnderTest(const PluginUnderTest &) = delete;
  PluginUnderTest &operator=(const PluginUnderTest &) = delete;

  const krb5plugin_service_locate_ftable &table() const { return *table_; }

  // One context as the Kerberos library sets it up; throws when init fails.
  void *open_context() const;
  void close_context(void *context) const { table_->fini(context); }

  // Where the plug-in's own machine code lies in this process.
  struct CodeRange {
    uintptr_t begin;
    uintptr_t end;
  };
  CodeRange code_range() const;

 private:
  void *handle_ = nullptr;
  const krb5plugin_service_locate_ftable *table_ = nullptr;
};

#endif  // BENCH_PLUGIN_UNDER_TEST_H

// Everything a timed lookup needs, set up once per process: the cache files,
// the loaded plug-in and its two contexts.
#ifndef BENCH_BENCH_SETUP_H
#define BENCH_BENCH_SETUP_H

#include "bench/lookup_cases.h"
#include "bench/plugin_under_test.h"

class BenchSetup {
 public:
  // Throws std::runtime_error when the files, the plug-in or a context cannot
  // be had.
  BenchSetup();
  ~BenchSetup();
  BenchSetup(const BenchSetup &) = delete;
  BenchSetup &operator=(const BenchSetup &) = delete;

  const PluginUnderTest &plugin() const { return plugin_; }
  const krb5plugin_service_locate_ftable &table() const { return plugin_.table(); }
  void *context(Session session) const {
    return session == Session::kAgent ? agent_context_ : no_session_context_;
  }

  // Runs the case once and throws when it does not answer as designed, so a
  // broken fixture never passes for a fast lookup.
  void check(const LookupCase &lookup) const;

 private:
  PluginUnderTest plugin_;
  void *no_session_context_ = nullptr;
  void *agent_context_ = nullptr;
};

#endif  // BENCH_BENCH_SETUP_H

// SPDX-License-Identifier: MIT
// Everything a timed lookup needs, set up once per process: the cache files,
// the loaded plug-in and its two contexts.
#ifndef BENCH_BENCH_SETUP_H
#define BENCH_BENCH_SETUP_H

#include <optional>
#include <string>

#include "bench/lookup_cases.h"
#include "testing/loaded_plugin.h"
#include "testing/plugin_context.h"

class BenchSetup {
 public:
  // Throws std::runtime_error when the files, the plug-in or a context cannot
  // be had.
  BenchSetup();
  BenchSetup(const BenchSetup &) = delete;
  BenchSetup &operator=(const BenchSetup &) = delete;

  const zel_test::LoadedPlugin &plugin() const { return plugin_; }
  const krb5plugin_service_locate_ftable &table() const { return *plugin_.table(); }
  void *context(Session session) const {
    return (session == Session::kAgent ? agent_context_ : no_session_context_)->data();
  }

  // The agent library's calls, from the copy that the plug-in loaded.
  const AgentCalls &agent_calls() const { return agent_calls_; }

  // Runs the case once and throws when it does not answer as designed, so a
  // broken fixture never passes for a fast lookup; the context case too.
  void check(const LookupCase &lookup) const;
  void check_context() const;

  // While one lives, a context that init opens has no agent session, as the
  // no-session cases' context has none.
  class NoAgentSession {
   public:
    NoAgentSession();
    ~NoAgentSession();
    NoAgentSession(const NoAgentSession &) = delete;
    NoAgentSession &operator=(const NoAgentSession &) = delete;

   private:
    std::string script_;
  };

 private:
  // Each context is opened only once the environment its init reads is set.
  void open_context(std::optional<zel_test::PluginContext> &context) const;

  zel_test::LoadedPlugin plugin_;
  AgentCalls agent_calls_{};
  std::optional<zel_test::PluginContext> no_session_context_;
  std::optional<zel_test::PluginContext> agent_context_;
};

#endif  // BENCH_BENCH_SETUP_H

// SPDX-License-Identifier: MIT
#include "bench/bench_setup.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>

#include "bench/cache_fixture.h"

namespace {

// The stand-in opens a session only when it has a script at init time.
constexpr char kScriptVariable[] = "QUOR_STANDIN_SCRIPT";

// ZEL_BENCH_PLUGIN names another build of the plug-in, so that a proposed
// change can be measured against the built one on the same files.
const char *plugin_path() {
  const char *other = getenv("ZEL_BENCH_PLUGIN");
  return other != nullptr ? other : ZEL_PLUGIN_PATH;
}

// The function type is deduced from the AgentCalls member passed in, so each symbol is cast to the
// signature declared there.
template <typename Function>
void take_symbol(void *library, const char *name, Function *&function) {
  function = reinterpret_cast<Function *>(dlsym(library, name));
  if (function == nullptr) throw std::runtime_error(std::string("libquor.so.0 has no ") + name);
}

}  // namespace

// The order matters: the plug-in loads first because the agent library is only looked up among
// loaded ones, and the cache files exist before either context opens. plugin_ is declared before
// the contexts, so it is destroyed after them.
BenchSetup::BenchSetup() : plugin_(plugin_path()) {
  if (plugin_.table() == nullptr) throw std::runtime_error(plugin_.error());
  // The plug-in loaded the library already: found by its soname, not searched.
  void *agent_library = dlopen("libquor.so.0", RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD returns null instead of loading a second copy. The handle is never closed, which
  // keeps the three function pointers valid.
  if (agent_library == nullptr) throw std::runtime_error("libquor.so.0 is not loaded");
  take_symbol(agent_library, "zelIsSelfTolvanex", agent_calls_.is_self);
  take_symbol(agent_library, "zelSessionOpen", agent_calls_.session_open);
  take_symbol(agent_library, "zelSessionClose", agent_calls_.session_close);
  bench_fixture::write_cache_files();
  const std::string script = bench_fixture::write_agent_script();
  // An inherited script variable would give the first context a session too. It is set again only
  // for the second context and stays set afterwards, which is why NoAgentSession exists.
  unsetenv(kScriptVariable);
  unsetenv("QUOR_STANDIN_RECORD");
  open_context(no_session_context_);
  setenv(kScriptVariable, script.c_str(), 1);
  open_context(agent_context_);
}

void BenchSetup::open_context(std::optional<zel_test::PluginContext> &context) const {
  const krb5_error_code rc = context.emplace(table()).init_result();
  if (rc != 0) throw std::runtime_error("locator init returned " + std::to_string(rc));
}

BenchSetup::NoAgentSession::NoAgentSession() {
  // Copied before unsetenv, since getenv's pointer refers to the environment itself.
  if (const char *script = getenv(kScriptVariable)) script_ = script;
  unsetenv(kScriptVariable);
}

BenchSetup::NoAgentSession::~NoAgentSession() {
  // Empty means there was nothing to restore. With two nested guards, the inner one finds the
  // variable unset and restores nothing, and the outer one puts the script back.
  if (!script_.empty()) setenv(kScriptVariable, script_.c_str(), 1);
}

void BenchSetup::check_context() const {
  const LookupCase &lookup = *find_lookup_case(kContextCase.lookup);
  // Declared before the run so that it covers init; its destructor restores the variable even when
  // the check throws.
  const NoAgentSession no_session;
  const LookupOutcome outcome = run_context(table(), lookup);
  if (outcome.result != lookup.expected_result || outcome.addresses != lookup.expected_addresses) {
    throw std::runtime_error(std::string(kContextCase.name) + ": result " +
                             std::to_string(outcome.result) + " with " +
                             std::to_string(outcome.addresses) + " addresses");
  }
}

void BenchSetup::check(const LookupCase &lookup) const {
  // The case's session picks the context: agent_answer runs on the agent one and must return 0
  // with 3 addresses, one for each addr line of the script.
  const LookupOutcome outcome = run_lookup(table(), context(lookup.session), lookup);
  if (outcome.result != lookup.expected_result || outcome.addresses != lookup.expected_addresses) {
    throw std::runtime_error(std::string(lookup.name) + ": result " +
                             std::to_string(outcome.result) + " with " +
                             std::to_string(outcome.addresses) + " addresses, expected " +
                             std::to_string(lookup.expected_result) + " with " +
                             std::to_string(lookup.expected_addresses));
  }
}

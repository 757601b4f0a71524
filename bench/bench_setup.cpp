#include "bench/bench_setup.h"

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

}  // namespace

BenchSetup::BenchSetup() : plugin_(plugin_path()) {
  bench_fixture::write_cache_files();
  const std::string script = bench_fixture::write_agent_script();
  unsetenv(kScriptVariable);
  unsetenv("QUOR_STANDIN_RECORD");
  no_session_context_ = plugin_.open_context();
  setenv(kScriptVariable, script.c_str(), 1);
  agent_context_ = plugin_.open_context();
}

BenchSetup::~BenchSetup() {
  plugin_.close_context(agent_context_);
  plugin_.close_context(no_session_context_);
}

void BenchSetup::check(const LookupCase &lookup) const {
  const LookupOutcome outcome = run_lookup(table(), context(lookup.session), lookup);
  if (outcome.result != lookup.expected_result || outcome.addresses != lookup.expected_addresses) {
    throw std::runtime_error(std::string(lookup.name) + ": result " +
                             std::to_string(outcome.result) + " with " +
                             std::to_string(outcome.addresses) + " addresses, expected " +
                             std::to_string(lookup.expected_result) + " with " +
                             std::to_string(lookup.expected_addresses));
  }
}

// SPDX-License-Identifier: MIT
// zel-locator-explain: tells an administrator what the zel_srv_locator
// Kerberos plug-in answers for a realm and why, since the plug-in itself
// stays silent inside every process that loads it.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "explain/agent_trace.h"
#include "explain/facts.h"
#include "explain/fallback_trace.h"
#include "explain/heimdal_config.h"
#include "explain/krb5_settings.h"
#include "explain/locator_scan.h"
#include "explain/options.h"
#include "explain/other_locator_probe.h"
#include "explain/plugin_probe.h"
#include "explain/report.h"
#include "explain/verdict.h"

namespace {

// Whether the client sends its request to this plug-in's addresses.
constexpr int kClientUsesThem = 0;
constexpr int kClientDoesNot = 1;
constexpr int kBadUsage = 2;
constexpr int kWriteFailed = 3;

bool plugin_found_addresses(const PluginFacts &plugin) {
  for (const LookupFact &lookup : plugin.lookups) {
    if (lookup.result == 0 && !lookup.addresses.empty()) return true;
  }
  return false;
}

Facts gather_facts(const Options &options) {
  Facts facts;
  facts.realm = options.realm;
  facts.realm_has_lower_case = std::any_of(options.realm.begin(), options.realm.end(),
                                           [](char c) { return c >= 'a' && c <= 'z'; });
  facts.service = std::string(options.service->name);
  // First, while the process holds no plug-in the child could inherit.
  facts.heimdal = probe_heimdal(options.plugin_path);
  facts.krb5_conf = read_krb5_conf(options.realm);
  facts.plugin = probe_plugin(options.plugin_path, options.agent_lib_dir, options.service->type,
                              options.realm);
  // Where its answer came from, told by its own code, bound to the agent
  // library the loaded plug-in found.
  if (facts.plugin.loaded) {
    facts.agent = trace_agent_step(facts.plugin.agent_library_in_use, *options.service,
                                   options.realm, facts.plugin);
  }
  facts.fallback = trace_fallback(options.realm, *options.service);
  facts.locator_folder = scan_locator_folder(ZEL_KRB5_PLUGIN_DIR, options.plugin_path);
  facts.found_addresses = plugin_found_addresses(facts.plugin);
  facts.others_asked =
      ask_other_locators(facts.locator_folder, facts.plugin, options.service->type, options.realm);
  facts.verdict = decide(folder_runs(facts.locator_folder, facts.others_asked, facts.plugin));
  facts.slow_resolve_microseconds = options.slow_resolve_microseconds;
  const auto &durations = facts.fallback.resolve_microseconds;
  facts.slow_resolve = std::any_of(durations.begin(), durations.end(),
                                   [&](long d) { return d > options.slow_resolve_microseconds; });
  return facts;
}

// With descriptor 1 closed, the next file opened here (a cache file, the
// agent's) would take its place and receive the report.
bool stdout_is_open() {
  return fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

// A full disk or a closed stdout shows only when the buffer is flushed, so
// the close is checked too: a report cut short must not pass for one.
bool write_out(const std::string &text) {
  const bool written = fputs(text.c_str(), stdout) >= 0;
  const int write_errno = errno;
  const bool closed = fclose(stdout) == 0;
  if (written && closed) return true;
  fprintf(stderr, "zel-locator-explain: cannot write the report: %s\n",
          strerror(written ? errno : write_errno));
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  if (!stdout_is_open()) {
    fputs("zel-locator-explain: cannot write the report: standard output is closed\n", stderr);
    return kWriteFailed;
  }
  Options options;
  std::string error;
  if (!parse_options(argc, argv, options, error)) {
    fprintf(stderr, "zel-locator-explain: %s; try --help\n", error.c_str());
    return kBadUsage;
  }
  if (options.help) return write_out(usage_text(argv[0])) ? 0 : kWriteFailed;
  if (options.version) return write_out("zel-locator-explain " ZEL_VERSION "\n") ? 0 : kWriteFailed;
  const Facts facts = gather_facts(options);
  if (!write_out(options.json ? json_report(facts) : text_report(facts))) return kWriteFailed;
  return facts.verdict.uses == ClientUses::kThisPlugin ? kClientUsesThem : kClientDoesNot;
}

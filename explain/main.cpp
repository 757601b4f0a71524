// zel-locator-explain: tells an administrator what the zel_srv_locator
// Kerberos plug-in answers for a realm and why, since the plug-in itself
// stays silent inside every process that loads it.
#include <stdio.h>

#include "explain/address_fact.h"
#include "explain/facts.h"
#include "explain/fallback_trace.h"
#include "explain/options.h"
#include "explain/plugin_probe.h"
#include "explain/report.h"

namespace {

constexpr int kFoundAddresses = 0;
constexpr int kNoAddress = 1;
constexpr int kBadUsage = 2;

bool plugin_found_addresses(const PluginFacts &plugin) {
  for (const LookupFact &lookup : plugin.lookups) {
    if (lookup.result == 0 && !lookup.addresses.empty()) return true;
  }
  return false;
}

// The plug-in gives the fallback's answer unless the agent answered or
// declined, so a difference tells where the plug-in's answer came from.
std::optional<bool> same_as_fallback(const PluginFacts &plugin, const FallbackFacts &fallback) {
  if (plugin.lookups.empty() || plugin.lookups.size() != fallback.results.size()) return {};
  for (size_t i = 0; i < plugin.lookups.size(); ++i) {
    if (!same_answer(plugin.lookups[i], fallback.results[i])) return false;
  }
  return true;
}

Facts gather_facts(const Options &options) {
  Facts facts;
  facts.realm = options.realm;
  facts.service = std::string(options.service->name);
  facts.plugin = probe_plugin(options.plugin_path, options.service->row.type, options.realm);
  facts.fallback = trace_fallback(options.realm, *options.service);
  facts.plugin_same_as_fallback = same_as_fallback(facts.plugin, facts.fallback);
  facts.found_addresses = plugin_found_addresses(facts.plugin);
  return facts;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  std::string error;
  if (!parse_options(argc, argv, options, error)) {
    fprintf(stderr, "%s: %s\n%s", argv[0], error.c_str(), usage_text(argv[0]).c_str());
    return kBadUsage;
  }
  if (options.help) {
    fputs(usage_text(argv[0]).c_str(), stdout);
    return 0;
  }
  const Facts facts = gather_facts(options);
  const std::string report = options.json ? json_report(facts) : text_report(facts);
  fputs(report.c_str(), stdout);
  return facts.found_addresses ? kFoundAddresses : kNoAddress;
}

// SPDX-License-Identifier: MIT
#include "explain/fallback_trace.h"

#include <stdlib.h>
#include <time.h>

#include <memory>
#include <vector>

#include "cachefiles/cachefiles.h"
#include "cachefiles/layout.h"
#include "explain/address_fact.h"
#include "explain/cache_file_check.h"
#include "explain/plugin_probe.h"
#include "support/addrinfo_list.h"
#include "support/c_case.h"

namespace {

using cache_layout::kHostSize;
using cache_layout::kNameFileBufferSize;

// The fallback lowers at most this many characters of the realm.
constexpr size_t kRealmLimit = cache_layout::kLoweredRealmSize - 1;

// Lowered by the same C-locale rule as the fallback, whatever the locale.
std::string lower_realm(const std::string &realm) {
  std::string lowered = realm.substr(0, kRealmLimit);
  for (char &c : lowered) c = c_case::lower(c);
  return lowered;
}

// Whether the per-realm text has an entry for key, asked of the real parser
// on a copy so that the text itself stays whole for select_host.
bool has_entry(const std::vector<char> &text, const std::string &key) {
  std::vector<char> copy = text;
  char *value = nullptr;
  find_entry_value(&value, copy.data(), key.c_str());
  const bool found = value != nullptr;
  free(value);
  return found;
}

// Step one: the per-realm file decides whenever it was read.
bool host_from_realm_file(const NamedService &service, FallbackFacts &facts) {
  const std::string path =
      std::string(cache_layout::kRealmFilePathPrefix.view()) + facts.lowered_realm;
  if (facts.lowered_realm.find('/') != std::string::npos) {
    FileFact skipped;
    skipped.path = path;
    skipped.skipped = true;
    skipped.reason = "the realm contains a slash, so it has no per-realm cache file";
    facts.files.push_back(skipped);
    return false;
  }
  std::vector<char> text(cache_file_buffer_size, '\0');
  facts.files.push_back(
      check_cache_file(path.c_str(), text.data(), static_cast<int32_t>(cache_file_buffer_size)));
  if (!facts.files.back().read) return false;

  facts.entry_key = service.row.key;
  facts.rule = has_entry(text, facts.entry_key) ? HostRule::kEntry : HostRule::kWholeText;
  char host[kHostSize];
  select_host(host, kHostSize, facts.entry_key.c_str(), text.data());
  facts.host = host;
  return true;
}

// Step two: the domain controller, only for the agent's own domain.
bool host_from_domain_files(FallbackFacts &facts) {
  char text[kNameFileBufferSize];
  facts.files.push_back(
      check_cache_file(cache_layout::kDomainFile.c_str(), text, kNameFileBufferSize));
  if (!facts.files.back().read) return false;
  facts.domain_text = text;
  facts.domain_matches = c_case::equal_ignoring_case(facts.lowered_realm.c_str(), text);
  if (!*facts.domain_matches) return false;

  facts.files.push_back(
      check_cache_file(cache_layout::kDomainControllerFile.c_str(), text, kNameFileBufferSize));
  if (!facts.files.back().read) return false;
  facts.rule = HostRule::kDomainController;
  facts.host = text;
  return true;
}

long microseconds_since(const struct timespec &start) {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000000L + (now.tv_nsec - start.tv_nsec) / 1000;
}

// What the walk above predicts lookup_from_cache answers for socket_type,
// and how long resolving the host took.
LookupFact predicted_result(FallbackFacts &facts, int socket_type) {
  LookupFact predicted;
  predicted.socket_type = socket_type;
  if (facts.rule == HostRule::kNone) {
    predicted.result = KRB5_PLUGIN_NO_HANDLE;
    return predicted;
  }
  AddrInfoList list;
  struct timespec start = {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  predicted.result = resolve_host(facts.host.c_str(), list.out(), socket_type, facts.port);
  facts.resolve_microseconds.push_back(microseconds_since(start));
  predicted.addresses = address_facts(list.get());
  return predicted;
}

LookupFact real_result(const std::string &realm, const NamedService &service, int socket_type) {
  LookupFact real;
  real.socket_type = socket_type;
  AddrInfoList list;
  real.result =
      lookup_from_cache(realm.c_str(), service.row.type, socket_type, AF_UNSPEC, list.out());
  real.addresses = address_facts(list.get());
  return real;
}

}  // namespace

FallbackFacts trace_fallback(const std::string &realm, const NamedService &service) {
  FallbackFacts facts;
  facts.lowered_realm = lower_realm(realm);
  if (host_from_realm_file(service, facts) || host_from_domain_files(facts)) {
    facts.port = service.row.port;
  }
  for (int socket_type : kProbedSocketTypes) {
    facts.results.push_back(real_result(realm, service, socket_type));
    facts.agrees =
        facts.agrees && same_answer(predicted_result(facts, socket_type), facts.results.back());
  }
  return facts;
}

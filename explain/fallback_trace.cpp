// SPDX-License-Identifier: MIT
#include "explain/fallback_trace.h"

#include <netdb.h>
#include <string.h>
#include <time.h>

#include <algorithm>

#include "cachefiles/cachefiles.h"
#include "explain/address_fact.h"
#include "explain/cache_file_check.h"
#include "explain/plugin_probe.h"
#include "support/addrinfo_list.h"

namespace {

// What one lookup_from_cache told, step by step.
struct Walk {
  bool state_dir_missing = false;
  std::string lowered_realm;
  std::vector<FileFact> files;
  std::optional<std::string> domain_text;
  std::optional<bool> domain_matches;
  HostRule rule = HostRule::kNone;
  std::string entry_key;
  std::string host;
  int port = 0;
  WholeTextReason whole_text_reason = WholeTextReason::kNone;
  struct timespec chosen_at = {};
  std::optional<long> resolve_microseconds;
  std::string resolve_error;
};

Walk &walk_of(void *context) {
  return *static_cast<Walk *>(context);
}

void on_realm_lowered(void *context, const char *lowered) {
  walk_of(context).lowered_realm = lowered;
}

void on_file(void *context, const CacheFileStep *step) {
  walk_of(context).files.push_back(file_fact(*step));
  if (step->state_dir_absent != 0) walk_of(context).state_dir_missing = true;
}

void on_domain_compared(void *context, const char *domain, int32_t matches) {
  walk_of(context).domain_text = domain;
  walk_of(context).domain_matches = matches != 0;
}

constexpr HostRule rule_of(CacheHostSource source) {
  switch (source) {
    case CACHE_HOST_ENTRY:
      return HostRule::kEntry;
    case CACHE_HOST_WHOLE_TEXT:
      return HostRule::kWholeText;
    case CACHE_HOST_DOMAIN_CONTROLLER:
      return HostRule::kDomainController;
  }
  return HostRule::kNone;
}

// The clock starts here: the host is resolved right after.
void on_host_chosen(void *context, const char *host, CacheHostSource source, CacheEntryFound entry,
                    const char *key, int32_t port) {
  Walk &walk = walk_of(context);
  walk.rule = rule_of(source);
  // Only the per-realm file has entries to choose from.
  if (walk.rule != HostRule::kDomainController) walk.entry_key = key;
  walk.host = host;
  walk.port = port;
  // A key with no comma after it is the one way to have an entry that does
  // not count; the entry search says which it met.
  if (walk.rule == HostRule::kWholeText) {
    walk.whole_text_reason =
        entry == CACHE_ENTRY_NO_COMMA ? WholeTextReason::kNoComma : WholeTextReason::kNoKey;
  }
  clock_gettime(CLOCK_MONOTONIC, &walk.chosen_at);
}

void on_resolved(void *context, int32_t /*socket_type*/, int32_t resolver_error,
                 krb5_error_code /*result*/) {
  Walk &walk = walk_of(context);
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  walk.resolve_microseconds = (now.tv_sec - walk.chosen_at.tv_sec) * 1000000L +
                              (now.tv_nsec - walk.chosen_at.tv_nsec) / 1000;
  if (resolver_error != 0) walk.resolve_error = gai_strerror(resolver_error);
}

// The fallback's own lookup for socket_type, with everything it told.
LookupFact observed_lookup(const std::string &realm, const services::ServiceRow &service,
                           int socket_type, Walk &walk) {
  const CacheLookupObserver observer = {
      &walk, on_realm_lowered, on_file, on_domain_compared, on_host_chosen, on_resolved};
  LookupFact result;
  result.socket_type = socket_type;
  AddrInfoList list;
  result.result =
      lookup_from_cache(realm.c_str(), service.type, socket_type, AF_UNSPEC, list.out(), &observer);
  result.addresses = address_facts(list.get());
  return result;
}

// Whether two lookups read the same files to the same host; they differ
// only when the files changed between them.
bool same_walk(const Walk &a, const Walk &b) {
  return a.files == b.files && a.domain_text == b.domain_text && a.rule == b.rule &&
         a.host == b.host && a.port == b.port;
}

// The first lookup's walk stands for both.
void take_walk(const Walk &walk, FallbackFacts &facts) {
  facts.state_dir_missing = walk.state_dir_missing;
  facts.lowered_realm = walk.lowered_realm;
  facts.files = walk.files;
  facts.domain_text = walk.domain_text;
  facts.domain_matches = walk.domain_matches;
  facts.rule = walk.rule;
  facts.entry_key = walk.entry_key;
  facts.host = walk.host;
  facts.port = walk.port;
  facts.whole_text_reason = walk.whole_text_reason;
}

// The host's IPv6 addresses, numeric, in the resolver's order.
std::vector<std::string> ipv6_addresses(const std::string &host) {
  struct addrinfo hints = {};
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_DGRAM;
  AddrInfoList list;
  std::vector<std::string> addresses;
  if (getaddrinfo(host.c_str(), nullptr, &hints, list.out()) != 0) return addresses;
  for (const AddressFact &address : address_facts(list.get())) {
    addresses.push_back(address.address);
  }
  return addresses;
}

}  // namespace

FallbackFacts trace_fallback(const std::string &realm, const services::ServiceRow &service) {
  FallbackFacts facts;
  std::vector<Walk> walks;
  for (int socket_type : kProbedSocketTypes) {
    walks.emplace_back();
    Walk &walk = walks.back();
    facts.results.push_back(observed_lookup(realm, service, socket_type, walk));
    if (const std::optional<long> microseconds = walk.resolve_microseconds) {
      facts.resolve_microseconds.push_back(*microseconds);
      facts.resolve_errors.push_back(walk.resolve_error);
    }
    facts.agrees = facts.agrees && same_walk(walks.front(), walk);
  }
  take_walk(walks.front(), facts);
  const bool unresolved = std::any_of(facts.resolve_errors.begin(), facts.resolve_errors.end(),
                                      [](const std::string &error) { return !error.empty(); });
  if (unresolved) facts.ipv6_addresses = ipv6_addresses(facts.host);
  return facts;
}

// SPDX-License-Identifier: MIT
#include "explain/agent_trace.h"

#include <sys/socket.h>

#include "explain/address_fact.h"
#include "explain/agent_library.h"
#include "explain/plugin_probe.h"
#include "locator/locator.h"
#include "locator/lookup_walk.h"
#include "locator/observed_lookup.h"

namespace {

// The cast holds because watch_one_context puts the address of its own AgentLookupFact in the
// observer.
AgentLookupFact &lookup_of(void *context) {
  return *static_cast<AgentLookupFact *>(context);
}

// Being called is itself the sign that the agent was asked; otherwise agent_asked stays false. The
// list is turned into facts here, so no pointer to it is kept.
void on_agent_answered(void *context, int32_t status, const struct addrinfo *list) {
  AgentLookupFact &lookup = lookup_of(context);
  lookup.agent_asked = true;
  lookup.status = status;
  lookup.agent_addresses = address_facts(list);
}

void on_fallback_answered(void *context, krb5_error_code result) {
  lookup_of(context).fallback_asked = true;
  lookup_of(context).fallback_result = result;
}

// One context's life, as the Kerberos library gives it: set-up, one lookup,
// tear-down. Gives the set-up's result.
krb5_error_code watch_one_context(const services::ServiceRow &service, const std::string &realm,
                                  int socket_type, AgentFacts &facts) {
  // Filled by locator_init; a failed set-up returns before the cell is read, and no lookup is
  // recorded.
  void *cell = nullptr;
  const krb5_error_code init_result = locator_init(nullptr, &cell);
  facts.init_result = init_result;
  if (init_result != 0) return init_result;
  facts.session_opened = static_cast<const LocatorCell *>(cell)->session != nullptr;

  AgentLookupFact lookup;
  lookup.socket_type = socket_type;
  lookup.answer.socket_type = socket_type;
  // The observer points at the local lookup, so that is moved into facts only after the lookup and
  // tear-down are over.
  const LocatorObserver observer = {&lookup, on_agent_answered, on_fallback_answered, nullptr};
  lookup.answer.result =
      locator_lookup_observed(cell, service.type, realm.c_str(), socket_type, AF_UNSPEC,
                              collect_address, &lookup.answer.addresses, &observer);
  locator_fini(cell);
  lookup.source = answer_source(lookup.agent_asked, lookup.status);
  facts.lookups.push_back(std::move(lookup));
  return 0;
}

// Compares by position, so both lists must hold their socket types in the same order.
bool same_lookups(const std::vector<AgentLookupFact> &watched,
                  const std::vector<LookupFact> &loaded) {
  if (watched.size() != loaded.size()) return false;
  for (size_t i = 0; i < watched.size(); ++i) {
    if (!same_answer(watched[i].answer, loaded[i])) return false;
  }
  return true;
}

}  // namespace

AnswerSource answer_source(bool agent_asked, int32_t status) {
  // Tested first because an unasked agent leaves status at 0, which would otherwise read as its
  // answer. When asked, 0 gives kAgent, 36 gives kAgentDeclined and any other status gives
  // kCacheFiles.
  if (!agent_asked) return AnswerSource::kCacheFiles;
  if (status == lookup_walk::kAgentAnswered) return AnswerSource::kAgent;
  if (status == lookup_walk::kAgentDeclined) return AnswerSource::kAgentDeclined;
  return AnswerSource::kCacheFiles;
}

AgentFacts trace_agent_step(const std::string &agent_library, const services::ServiceRow &service,
                            const std::string &realm, const PluginFacts &plugin) {
  AgentFacts facts;
  facts.library = agent_library;
  // On failure watched stays false and agrees_with_plugin keeps its default of true, as nothing
  // was compared.
  if (!bind_agent_library(agent_library, facts.bind_error)) return facts;
  facts.watched = true;
  for (int socket_type : kProbedSocketTypes) {
    // A failed set-up ends the loop, so init_result holds the failure and later socket types are
    // not tried.
    if (watch_one_context(service, realm, socket_type, facts) != 0) break;
  }
  // Every context set up in the loop has been torn down by now, and the comparison below needs
  // only stored facts.
  unbind_agent_library();
  facts.agrees_with_plugin =
      facts.init_result == plugin.init_result && same_lookups(facts.lookups, plugin.lookups);
  return facts;
}

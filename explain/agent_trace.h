// SPDX-License-Identifier: MIT
// Runs the plug-in's own set-up, lookup and tear-down, linked into this
// command, with an observer, and keeps what the agent step did: whether the
// process counts as the agent, whether a session opened, the agent's status
// for each socket type and the addresses it gave.
#ifndef EXPLAIN_AGENT_TRACE_H
#define EXPLAIN_AGENT_TRACE_H

#include <string>

#include "explain/facts.h"
#include "explain/services.h"

// Watches one context for each probed socket type, bound to the agent
// library at agent_library; plugin is what the loaded plug-in answered, to
// compare with.
AgentFacts trace_agent_step(const std::string &agent_library, const services::ServiceRow &service,
                            const std::string &realm, const PluginFacts &plugin);

// Where a watched lookup's answer came from; pure, so tests can feed it.
AnswerSource answer_source(bool agent_asked, int32_t status);

#endif  // EXPLAIN_AGENT_TRACE_H

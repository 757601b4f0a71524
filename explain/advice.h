// SPDX-License-Identifier: MIT
// What an administrator should conclude from the facts: what the Kerberos
// library does with each answer, and the likely mistake behind a bad text.
#ifndef EXPLAIN_ADVICE_H
#define EXPLAIN_ADVICE_H

#include <krb5/krb5.h>

#include <string>
#include <string_view>

#include "explain/facts.h"

struct NextStep {
  std::string_view key;  // stable word for scripts
  std::string text;      // one line for a person
};

// What the Kerberos library does after a lookup gave this result;
// after_decline is what it does when the plug-in declines.
NextStep next_after_lookup(const LookupFact &lookup, const NextStep &after_decline);

// What it does when the plug-in cannot be loaded or its init fails.
NextStep next_without_plugin(const NextStep &after_decline);

// Whether the Kerberos library asks the plug-in at all: loaded, and its
// init did not leave it out.
bool plugin_asked(const PluginFacts &plugin);

struct SourceStep {
  AnswerSource source;
  std::string_view key;   // stable word for scripts
  std::string_view text;  // for a person
};

// Where a watched lookup's answer came from, in words.
const SourceStep &source_step(AnswerSource source);

// What an agent status means to the plug-in: a stable word.
std::string_view agent_status_meaning(int32_t status);

struct TrailingBlank {
  std::string_view ending;
  std::string_view key;
  std::string_view name;
  std::string_view guess;  // what likely wrote it
};

// The blank a text ends in when it is one an editor, echo or another
// system leaves behind and no host name has; null when the text ends
// otherwise.
const TrailingBlank *trailing_blank(const std::string &text);

// Whether a text holds white space and nothing else: no host name at all.
bool is_white_space(const std::string &text);

#endif  // EXPLAIN_ADVICE_H

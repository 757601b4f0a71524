// SPDX-License-Identifier: MIT
#include "explain/advice.h"

#include <array>

#include "locator/lookup_walk.h"

namespace {

// Chooses the words that explain a lookup: what the client does next, which source answered, what
// an agent status means and which blank ends a text. The wording sits mostly in constant tables,
// searched row by row or, for sources, indexed by enumerator. Advice for a declined lookup comes
// from the caller and only gains a prefix here.
struct StepWords {
  std::string_view key;
  std::string_view text;
};

struct ResultStep {
  krb5_error_code result;
  StepWords step;
};

constexpr StepWords kTriesAddresses = {
    "tries_addresses", "the Kerberos library sends its request to these addresses, in order"};
constexpr StepWords kClientStops = {
    "client_stops", "the client stops with this error; no other way of finding servers is tried"};

// Results with wording of their own; the key matches kClientStops because the outcome is the same.
constexpr std::array<ResultStep, 1> kSteps = {{
    {KRB5KDC_ERR_SERVER_NOMATCH,
     {"client_stops",
      "the client stops with this error, which MIT's tools show as \"Requested server and ticket "
      "don't match\""}},
}};

constexpr std::array<SourceStep, 3> kSources = {{
    {AnswerSource::kAgent, "agent", "the agent's answer"},
    {AnswerSource::kAgentDeclined, "agent_declined",
     "the agent declined, so the plug-in declines without reading the cache files"},
    {AnswerSource::kCacheFiles, "cache_files", "the cache-file fallback"},
}};

// Every source has its words, in the enumeration's order.
constexpr bool every_source_has_words() {
  for (size_t i = 0; i < kSources.size(); ++i) {
    // source_step indexes by enumerator, so row i must hold enumerator i; the empty-key test
    // catches a row left out of the initializer.
    if (static_cast<size_t>(kSources[i].source) != i || kSources[i].key.empty()) return false;
  }
  return true;
}
static_assert(every_source_has_words(), "every AnswerSource needs its words, in order");

NextStep step(const StepWords &words) {
  return {words.key, std::string(words.text)};
}

// The longer ending first: a carriage return and newline is not a newline.
constexpr std::array<TrailingBlank, 4> kBlanks = {{
    {"\r\n", "carriage_return_newline", "a carriage return and newline", "written on Windows?"},
    {"\n", "newline", "a newline", "written with echo?"},
    {"\r", "carriage_return", "a carriage return", "written with echo?"},
    {" ", "space", "a space", "written with echo?"},
}};

}  // namespace

NextStep next_after_lookup(const LookupFact &lookup, const NextStep &after_decline) {
  if (lookup.result == 0) return step(kTriesAddresses);
  // Tested before the fallthrough below, which would report a decline as the client stopping.
  if (lookup.result == KRB5_PLUGIN_NO_HANDLE)
    return {after_decline.key, "not handled: " + after_decline.text};
  for (const ResultStep &row : kSteps) {
    if (row.result == lookup.result) return step(row.step);
  }
  return step(kClientStops);
}

NextStep next_without_plugin(const NextStep &after_decline) {
  return {after_decline.key, "the Kerberos library leaves the plug-in out: " + after_decline.text};
}

const TrailingBlank *trailing_blank(const std::string &text) {
  for (const TrailingBlank &row : kBlanks) {
    // The first matching row wins and only one ending is named: "host \n" yields the newline, not
    // the space before it. The result points into the static table, so nobody frees it.
    if (std::string_view(text).ends_with(row.ending)) return &row;
  }
  return nullptr;
}

bool plugin_asked(const PluginFacts &plugin) {
  // A missing init_result does not count against a loaded plug-in; only a recorded nonzero one
  // does.
  return plugin.loaded && (!plugin.init_result || *plugin.init_result == 0);
}

const SourceStep &source_step(AnswerSource source) {
  return kSources[static_cast<size_t>(source)];
}

std::string_view agent_status_meaning(int32_t status) {
  if (status == lookup_walk::kAgentAnswered) return "answered";
  if (status == lookup_walk::kAgentDeclined) return "declined";
  return "no_answer";
}

bool is_white_space(const std::string &text) {
  // Empty text needs its own test, because the search returns npos for it as well.
  return !text.empty() && text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

// SPDX-License-Identifier: MIT
#include "explain/advice.h"

#include <array>

namespace {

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

constexpr std::array<ResultStep, 1> kSteps = {{
    {KRB5KDC_ERR_SERVER_NOMATCH,
     {"client_stops",
      "the client stops with this error, which MIT's tools show as \"Requested server and ticket "
      "don't match\""}},
}};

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
    if (std::string_view(text).ends_with(row.ending)) return &row;
  }
  return nullptr;
}

bool plugin_asked(const PluginFacts &plugin) {
  return plugin.loaded && (!plugin.init_result || *plugin.init_result == 0);
}

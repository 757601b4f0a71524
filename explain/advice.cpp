// SPDX-License-Identifier: MIT
#include "explain/advice.h"

#include <array>

namespace {

struct ResultStep {
  krb5_error_code result;
  NextStep step;
};

constexpr NextStep kTriesAddresses = {
    "tries_addresses", "the Kerberos library sends its request to these addresses, in order"};
constexpr NextStep kKrb5ConfThenDns = {
    "krb5_conf_then_dns",
    "not handled: the Kerberos library goes on to the realm's kdc lines in krb5.conf, then to DNS"};
constexpr NextStep kClientStops = {
    "client_stops", "the client stops with this error; no other way of finding servers is tried"};

constexpr std::array<ResultStep, 2> kSteps = {{
    {KRB5_PLUGIN_NO_HANDLE, kKrb5ConfThenDns},
    {KRB5KDC_ERR_SERVER_NOMATCH,
     {"client_stops",
      "the client stops with this error, which MIT's tools show as \"Requested server and ticket "
      "don't match\""}},
}};

// The longer ending first: a carriage return and newline is not a newline.
constexpr std::array<TrailingBlank, 4> kBlanks = {{
    {"\r\n", "carriage_return_newline", "a carriage return and newline", "written on Windows?"},
    {"\n", "newline", "a newline", "written with echo?"},
    {"\r", "carriage_return", "a carriage return", "written with echo?"},
    {" ", "space", "a space", "written with echo?"},
}};

}  // namespace

NextStep next_after_lookup(const LookupFact &lookup) {
  if (lookup.result == 0) return kTriesAddresses;
  for (const ResultStep &row : kSteps) {
    if (row.result == lookup.result) return row.step;
  }
  return kClientStops;
}

NextStep next_without_plugin() {
  return {"krb5_conf_then_dns",
          "the Kerberos library leaves the plug-in out and goes on to krb5.conf, then to DNS"};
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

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

constexpr std::array<TrailingBlank, 3> kBlanks = {{
    {'\n', "newline", "a newline"},
    {'\r', "carriage_return", "a carriage return"},
    {' ', "space", "a space"},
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
  if (text.empty()) return nullptr;
  for (const TrailingBlank &row : kBlanks) {
    if (row.byte == text.back()) return &row;
  }
  return nullptr;
}

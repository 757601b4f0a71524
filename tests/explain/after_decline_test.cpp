// SPDX-License-Identifier: MIT
// What the explain command says the Kerberos library does around the
// plug-in, fed settings directly: each row is a krb5.conf measured with
// MIT's kinit or kpasswd under KRB5_TRACE.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "explain/advice.h"
#include "explain/after_decline.h"

namespace {

// Settings with lines for the named relations only, one value each.
Krb5ConfFacts settings(std::initializer_list<std::string_view> with_lines, bool dns) {
  Krb5ConfFacts conf;
  // Marks the settings as usable; UnreadableSettingsSayWhy builds its own facts and sets an error
  // instead.
  conf.read = true;
  conf.dns_lookups = dns;
  // Every known relation gets an entry, in the order of kRealmRelations, and one without lines has
  // no values. A name in with_lines that kRealmRelations lacks is dropped without a failure, so a
  // misspelt row tests fewer lines than it shows.
  for (std::string_view name : kRealmRelations) {
    ProfileRelation relation{std::string(name), {}};
    for (std::string_view wanted : with_lines) {
      // The value carries the relation's name, as in "host.kdc", so values of different relations
      // differ.
      if (wanted == name) relation.values.push_back("host." + std::string(name));
    }
    conf.relations.push_back(relation);
  }
  return conf;
}

// The braces in kDeclineRows fill this aggregate directly, which keeps the array behind lines
// alive as long as the table. A constructor taking the list would leave lines dangling.
struct DeclineRow {
  const char *what;
  enum locate_service_type service;
  std::initializer_list<std::string_view> lines;
  bool dns;
  // Compared whole, while says need only occur somewhere in the text, so wording around it can
  // change freely.
  std::string_view step;
  std::string_view says;  // a part of the text that must be there
};

// Rows for one service differ in lines or DNS to show which wins. With admin_server alone, a
// password change goes straight to krb5_conf when DNS is off but to dns_then_krb5_conf when it is
// on, whereas kdc lines give krb5_conf either way.
const DeclineRow kDeclineRows[] = {
    {"kdc lines, DNS off", locate_service_kdc, {"kdc"}, false, "krb5_conf", "kdc lines"},
    // DNS is not asked while there are lines, even dead ones.
    {"kdc lines, DNS on", locate_service_kdc, {"kdc"}, true, "krb5_conf", "does not ask DNS"},
    {"no kdc lines, DNS on", locate_service_kdc, {"admin_server"}, true, "dns", "_kerberos URI"},
    {"no kdc lines, DNS off",
     locate_service_kdc,
     {"master_kdc"},
     false,
     "nothing_left",
     "Cannot find KDC for realm"},
    {"primary_kdc before master_kdc",
     locate_service_master_kdc,
     {"primary_kdc", "master_kdc"},
     false,
     "krb5_conf",
     "primary_kdc lines"},
    {"master_kdc alone",
     locate_service_master_kdc,
     {"master_kdc"},
     false,
     "krb5_conf",
     "master_kdc lines"},
    // The kdc lines do not stand in for the primary KDC, nor the admin servers.
    {"no primary lines, DNS off",
     locate_service_master_kdc,
     {"kdc", "admin_server"},
     false,
     "nothing_left",
     "keeps the error it had"},
    {"no primary lines, DNS on",
     locate_service_master_kdc,
     {"kdc"},
     true,
     "dns",
     "_kerberos-master SRV"},
    {"kpasswd_server before admin_server",
     locate_service_kpasswd,
     {"kpasswd_server", "admin_server"},
     false,
     "krb5_conf",
     "kpasswd_server lines"},
    {"admin_server alone, DNS off",
     locate_service_kpasswd,
     {"admin_server"},
     false,
     "krb5_conf",
     "admin_server lines, on port 464"},
    {"admin_server alone, DNS on",
     locate_service_kpasswd,
     {"admin_server"},
     true,
     "dns_then_krb5_conf",
     "_kpasswd URI and SRV records, and when DNS has none"},
    {"no password lines, DNS on",
     locate_service_kpasswd,
     {"kdc"},
     true,
     "dns",
     "then for _kerberos-adm"},
    {"no password lines, DNS off",
     locate_service_kpasswd,
     {"kdc"},
     false,
     "nothing_left",
     "no kpasswd_server or admin_server lines"},
};

TEST(AfterDecline, FollowsTheSettings) {
  for (const DeclineRow &row : kDeclineRows) {
    // The settings are a temporary that ends with this statement, so the step must not refer back
    // into them.
    const NextStep step = after_decline(row.service, settings(row.lines, row.dns));
    EXPECT_EQ(step.key, row.step) << row.what;
    EXPECT_NE(step.text.find(row.says), std::string::npos) << row.what << ": " << step.text;
  }
}

TEST(AfterDecline, UnreadableSettingsSayWhy) {
  Krb5ConfFacts conf;
  // No relations are filled in, so the step has to come from the failure itself.
  conf.error = "Improper format of Kerberos configuration file";
  const NextStep step = after_decline(locate_service_kdc, conf);
  EXPECT_EQ(step.key, "settings_unreadable");
  EXPECT_NE(step.text.find(conf.error), std::string::npos) << step.text;
}

struct ShadowRow {
  enum locate_service_type service;
  std::initializer_list<std::string_view> lines;
  // The expected names in order; the comparison fails on a missing, extra or reordered one.
  std::vector<std::string> shadowed;
};

TEST(ShadowedRelations, OnlyTheServicesOwnLines) {
  // The first row gives lines to three relations but expects just kdc back. The last expects
  // nothing: settings() still adds entries for the password relations, and an entry without values
  // must not count as shadowed.
  const ShadowRow rows[] = {
      {locate_service_kdc, {"kdc", "master_kdc", "admin_server"}, {"kdc"}},
      {locate_service_master_kdc,
       {"kdc", "primary_kdc", "master_kdc"},
       {"primary_kdc", "master_kdc"}},
      {locate_service_kpasswd,
       {"kdc", "kpasswd_server", "admin_server"},
       {"kpasswd_server", "admin_server"}},
      {locate_service_kpasswd, {"kdc"}, {}},
  };
  for (const ShadowRow &row : rows) {
    // Held in a variable because the loop below uses pointers to relations, which must not outlive
    // the settings they belong to.
    const Krb5ConfFacts conf = settings(row.lines, true);
    std::vector<std::string> names;
    for (const ProfileRelation *relation : shadowed_relations(row.service, conf))
      names.push_back(relation->name);
    EXPECT_EQ(names, row.shadowed) << "service " << row.service;
  }
}

TEST(NextAfterLookup, ADeclineTakesTheSettingsStep) {
  // Made by hand, so the test depends on no settings: what comes back can be traced to this key
  // and text.
  const NextStep declined{"nothing_left", "nothing is left"};
  LookupFact lookup;
  lookup.result = KRB5_PLUGIN_NO_HANDLE;
  const NextStep after = next_after_lookup(lookup, declined);
  EXPECT_EQ(after.key, "nothing_left");
  // The key passes through unchanged, while the text gains a prefix saying that the plug-in
  // declined.
  EXPECT_EQ(after.text, "not handled: nothing is left");
  // Without a plug-in the same step applies.
  EXPECT_EQ(next_without_plugin(declined).key, "nothing_left");
  lookup.result = 0;
  EXPECT_EQ(next_after_lookup(lookup, declined).key, "tries_addresses");
  // A Kerberos code and, below, a plain errno value both end the client's search: neither falls
  // back to the declined step as KRB5_PLUGIN_NO_HANDLE does.
  lookup.result = KRB5KDC_ERR_SERVER_NOMATCH;
  EXPECT_EQ(next_after_lookup(lookup, declined).key, "client_stops");
  lookup.result = ENOMEM;
  EXPECT_EQ(next_after_lookup(lookup, declined).key, "client_stops");
}

}  // namespace

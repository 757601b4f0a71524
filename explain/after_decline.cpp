// SPDX-License-Identifier: MIT
#include "explain/after_decline.h"

#include <string>

#include "explain/services.h"

namespace {

// The realm's lines the library reads for one service. Of the own relations
// the first with lines is used, and the next only when it has none (both
// orders written in krb5.conf measured); the password-change service falls
// back to the admin servers, on its own port, only when its own lines and
// DNS found nothing.
struct ServiceLines {
  enum locate_service_type service;
  std::array<std::string_view, 2> own;  // empty names left over
  std::string_view fallback;            // empty when none
  std::string_view dns_records;
  std::string_view nothing_left;
};

// Only the password-change row names a fallback, so every branch on a fallback further down
// concerns that service alone. The names in own stand in the order they are tried.
constexpr std::array<ServiceLines, 3> kServiceLines = {{
    {locate_service_kdc,
     {"kdc", ""},
     "",
     "_kerberos URI and SRV records",
     "the client fails with \"Cannot find KDC for realm\""},
    {locate_service_master_kdc,
     {"primary_kdc", "master_kdc"},
     "",
     "_kerberos URI and _kerberos-master SRV records",
     "no primary KDC is found, and a client that asks for one (kinit, when a KDC refused the "
     "password) keeps the error it had"},
    {locate_service_kpasswd,
     {"kpasswd_server", ""},
     "admin_server",
     "_kpasswd URI and SRV records",
     "the client fails with \"Cannot find KDC for requested realm\""},
}};

// A service the plug-in answers for without a row here would be told as
// a configuration the library cannot read.
constexpr bool every_service_has_lines() {
  // The sizes are compared first because the loop uses one index for both tables.
  if (kServiceLines.size() != services::kServices.size()) return false;
  for (size_t i = 0; i < kServiceLines.size(); ++i) {
    if (kServiceLines[i].service != services::kServices[i].type) return false;
  }
  return true;
}
static_assert(every_service_has_lines(), "every service needs its lines, in the table's order");

// Gives a pointer into the constant table, so it stays valid for the whole run. A service without
// a row gives null, which both callers must test before they use it.
const ServiceLines *service_lines(enum locate_service_type service) {
  for (const ServiceLines &row : kServiceLines) {
    if (row.service == service) return &row;
  }
  return nullptr;
}

const ProfileRelation *with_lines(const Krb5ConfFacts &conf, std::string_view name) {
  for (const ProfileRelation &relation : conf.relations) {
    if (relation.name == name && !relation.values.empty()) return &relation;
  }
  return nullptr;
}

// With values under both primary_kdc and master_kdc this gives primary_kdc; with values under
// master_kdc alone it gives that one.
const ProfileRelation *own_lines(const ServiceLines &row, const Krb5ConfFacts &conf) {
  for (std::string_view name : row.own) {
    if (name.empty()) continue;
    if (const ProfileRelation *relation = with_lines(conf, name)) return relation;
  }
  return nullptr;
}

// "the realm has no kdc lines", or "... no primary_kdc or master_kdc lines".
std::string no_lines(const ServiceLines &row, bool with_fallback) {
  std::string names;
  for (std::string_view name : row.own) {
    if (name.empty()) continue;
    names += (names.empty() ? "" : " or ") + std::string(name);
  }
  // Adds the fallback's name only on request: for kpasswd the result then speaks of
  // "kpasswd_server or admin_server".
  if (with_fallback && !row.fallback.empty()) names += " or " + std::string(row.fallback);
  return "the realm has no " + names + " lines in krb5.conf";
}

}  // namespace

// Tests run in the order the library looks: own lines, then DNS, then the fallback's lines. Each
// return pairs a fixed key with a sentence built from the table row, so moving a test changes
// which step is reported.
NextStep after_decline(enum locate_service_type service, const Krb5ConfFacts &conf) {
  const ServiceLines *row = service_lines(service);
  if (!conf.read || row == nullptr) {
    return {"settings_unreadable", "the Kerberos library cannot read its configuration (" +
                                       conf.error +
                                       "), so its clients fail before they look for any server"};
  }
  // Own lines settle the matter before dns_lookups is looked at, so a realm with kdc lines gives
  // "krb5_conf" whether DNS is on or off.
  if (const ProfileRelation *own = own_lines(*row, conf)) {
    return {"krb5_conf", "the Kerberos library goes on to the realm's " + own->name +
                             " lines in krb5.conf, and does not ask DNS while there are any"};
  }
  // The fallback is left out of this sentence because it may well have lines, which is only found
  // out next.
  const std::string none = no_lines(*row, false);
  const ProfileRelation *fallback =
      row->fallback.empty() ? nullptr : with_lines(conf, row->fallback);
  const std::string on_fallback_port =
      fallback == nullptr ? "" : "the realm's " + fallback->name + " lines, on port 464";
  // For kpasswd with lines under admin_server only, DNS on gives "dns_then_krb5_conf" and DNS off
  // gives "krb5_conf".
  if (conf.dns_lookups) {
    std::string text =
        none + ", so the Kerberos library asks DNS for " + std::string(row->dns_records);
    if (fallback != nullptr) {
      return {"dns_then_krb5_conf",
              text + ", and when DNS has none, goes on to " + on_fallback_port};
    }
    // Here the row has a fallback name but the realm has no lines for it, so the admin servers can
    // still come from DNS.
    if (!row->fallback.empty()) text += ", then for _kerberos-adm URI and SRV records";
    return {"dns", text};
  }
  if (fallback != nullptr) {
    return {"krb5_conf", none + " and DNS look-ups are off: the Kerberos library goes on to " +
                             on_fallback_port};
  }
  // Reached only when own lines, DNS and the fallback are all ruled out, so the fallback can now
  // be named among the missing lines.
  return {"nothing_left", no_lines(*row, true) +
                              " and DNS look-ups are off: nothing is left, and " +
                              std::string(row->nothing_left)};
}

// Unlike own_lines, this does not stop at the first match: with values under both primary_kdc and
// master_kdc it lists both. The pointers lead into conf, which must outlive the result.
std::vector<const ProfileRelation *> shadowed_relations(enum locate_service_type service,
                                                        const Krb5ConfFacts &conf) {
  std::vector<const ProfileRelation *> out;
  const ServiceLines *row = service_lines(service);
  if (row == nullptr) return out;
  for (std::string_view name : row->own) {
    if (const ProfileRelation *relation = name.empty() ? nullptr : with_lines(conf, name))
      out.push_back(relation);
  }
  if (const ProfileRelation *relation =
          row->fallback.empty() ? nullptr : with_lines(conf, row->fallback))
    out.push_back(relation);
  return out;
}

// A service name without a row is treated as the kdc service here, while shadowed_relations gives
// an empty list for it.
NextStep after_decline(const Facts &facts) {
  const services::ServiceRow *row = find_service(facts.service);
  return after_decline(row != nullptr ? row->type : locate_service_kdc, facts.krb5_conf);
}

std::vector<const ProfileRelation *> shadowed_relations(const Facts &facts) {
  const services::ServiceRow *row = find_service(facts.service);
  if (row == nullptr) return {};
  return shadowed_relations(row->type, facts.krb5_conf);
}

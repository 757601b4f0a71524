// SPDX-License-Identifier: MIT
// What the Kerberos library does with krb5.conf around the plug-in: the
// realm's lines it reads for each service, the ones a plug-in answer hides,
// and where it goes when the plug-in declines. Measured with MIT's kinit and
// kpasswd under KRB5_TRACE.
#ifndef EXPLAIN_AFTER_DECLINE_H
#define EXPLAIN_AFTER_DECLINE_H

#include <krb5/locate_plugin.h>

#include <array>
#include <string_view>
#include <vector>

#include "explain/advice.h"
#include "explain/facts.h"

// Every relation of the realm's section the command reads, in this order.
inline constexpr std::array<std::string_view, 5> kRealmRelations = {
    "kdc", "primary_kdc", "master_kdc", "kpasswd_server", "admin_server"};

// The library's words for DNS look-ups: the first that is set decides, and
// without either they are on.
inline constexpr std::array<std::string_view, 2> kDnsRelations = {"dns_lookup_kdc", "dns_fallback"};
inline constexpr bool kDnsLookupsByDefault = true;

// What the library does after the plug-in declined, or was left out, for
// this service with these settings.
NextStep after_decline(enum locate_service_type service, const Krb5ConfFacts &conf);

// The same for the realm and service the command was asked about.
NextStep after_decline(const Facts &facts);

// The realm's relations with lines that the library does not use while a
// plug-in answers for this service.
std::vector<const ProfileRelation *> shadowed_relations(enum locate_service_type service,
                                                        const Krb5ConfFacts &conf);
std::vector<const ProfileRelation *> shadowed_relations(const Facts &facts);

#endif  // EXPLAIN_AFTER_DECLINE_H

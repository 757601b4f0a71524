// SPDX-License-Identifier: MIT
#include "explain/krb5_settings.h"

#include <krb5/krb5.h>
#include <profile.h>

#include <stdlib.h>

#include <memory>

#include "explain/after_decline.h"

namespace {

struct ContextFree {
  void operator()(krb5_context context) const { krb5_free_context(context); }
};
using Context = std::unique_ptr<std::remove_pointer_t<krb5_context>, ContextFree>;

struct ProfileRelease {
  void operator()(profile_t profile) const { profile_release(profile); }
};
using Profile = std::unique_ptr<std::remove_pointer_t<profile_t>, ProfileRelease>;

// Every value of one relation, in the order of the files and lines.
std::vector<std::string> values_of(profile_t profile, const char *const *names) {
  std::vector<std::string> out;
  char **values = nullptr;
  if (profile_get_values(profile, names, &values) != 0) return out;
  for (char **value = values; *value != nullptr; ++value) out.emplace_back(*value);
  profile_free_list(values);
  return out;
}

// The files KRB5_CONFIG names, as the library splits it; none when it is
// not set and the library reads its built-in default.
std::vector<std::string> config_files() {
  std::vector<std::string> out;
  const char *list = getenv("KRB5_CONFIG");
  if (list == nullptr) return out;
  const std::string text(list);
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    out.push_back(text.substr(start, colon - start));
    if (colon == std::string::npos) return out;
    start = colon + 1;
  }
}

// The library takes the first value of the first relation that is set, and
// a word it does not know as no (dns_lookup_kdc = maybe measured: no DNS).
void read_dns_setting(profile_t profile, Krb5ConfFacts &facts) {
  facts.dns_lookups = kDnsLookupsByDefault;
  for (std::string_view relation : kDnsRelations) {
    const std::string name(relation);
    const char *const names[] = {"libdefaults", name.c_str(), nullptr};
    const std::vector<std::string> values = values_of(profile, names);
    if (values.empty()) continue;
    facts.dns_setting = name;
    facts.dns_value = values.front();
    int on = 0;
    facts.dns_lookups = profile_get_boolean(profile, "libdefaults", name.c_str(), nullptr,
                                            kDnsLookupsByDefault, &on) == 0 &&
                        on != 0;
    return;
  }
}

}  // namespace

Krb5ConfFacts read_krb5_conf(const std::string &realm) {
  Krb5ConfFacts facts;
  facts.files = config_files();
  krb5_context raw_context = nullptr;
  // The secure variant would ignore KRB5_CONFIG, which clients honour.
  const krb5_error_code code = krb5_init_context(&raw_context);
  if (code != 0) {
    const char *message = krb5_get_error_message(nullptr, code);
    facts.error = message;
    krb5_free_error_message(nullptr, message);
    return facts;
  }
  const Context context(raw_context);
  profile_t raw_profile = nullptr;
  if (krb5_error_code profile_code = krb5_get_profile(context.get(), &raw_profile)) {
    const char *message = krb5_get_error_message(context.get(), profile_code);
    facts.error = message;
    krb5_free_error_message(context.get(), message);
    return facts;
  }
  const Profile profile(raw_profile);
  facts.read = true;
  for (std::string_view relation : kRealmRelations) {
    const std::string name(relation);
    const char *const names[] = {"realms", realm.c_str(), name.c_str(), nullptr};
    facts.relations.push_back({name, values_of(profile.get(), names)});
  }
  read_dns_setting(profile.get(), facts);
  return facts;
}

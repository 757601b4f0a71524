// SPDX-License-Identifier: MIT
// What the explain command finds out, kept apart from how it is printed so
// that the text and the JSON report always state the same facts.
#ifndef EXPLAIN_FACTS_H
#define EXPLAIN_FACTS_H

#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

struct AddressFact {
  std::string family;       // AF_INET, AF_INET6 or the number
  std::string socket_type;  // SOCK_DGRAM, SOCK_STREAM or the number
  std::string address;
  int port = 0;
};

// One run of the plug-in's lookup for one socket type.
struct LookupFact {
  int socket_type = 0;
  krb5_error_code result = 0;
  std::vector<AddressFact> addresses;
};

struct PluginFacts {
  std::string path;
  std::string agent_library;  // loaded before the plug-in; empty when none
  bool loaded = false;
  std::string load_error;  // dlerror text, or why the table is unusable
  // The plug-in could not load because the agent's client library is not
  // where it looks for it.
  bool agent_library_missing = false;
  int minor_version = 0;
  std::optional<krb5_error_code> init_result;
  std::vector<LookupFact> lookups;
};

// One cache file the fallback would read, as the fallback sees it.
struct FileFact {
  std::string path;
  bool skipped = false;  // the fallback does not even try this path
  bool read = false;
  int status = 0;      // SafeFileStatus of the strict open
  std::string reason;  // one line; empty when the file was read
  long length = 0;     // bytes taken in, when read

  bool operator==(const FileFact &) const = default;
};

enum class HostRule : uint8_t { kNone, kEntry, kWholeText, kDomainController };

// Why the per-realm file's whole text names the host.
enum class WholeTextReason : uint8_t { kNone, kNoKey, kNoComma };

struct FallbackFacts {
  // The agent's state folder is not there: no cache file can be.
  bool state_dir_missing = false;
  std::string lowered_realm;
  std::vector<FileFact> files;  // in the order the fallback reads them
  std::optional<std::string> domain_text;
  std::optional<bool> domain_matches;
  HostRule rule = HostRule::kNone;
  std::string entry_key;  // "KDC:" or "KPASSWD:"
  std::string host;       // handed to resolution when rule is not kNone
  WholeTextReason whole_text_reason = WholeTextReason::kNone;
  int port = 0;
  // lookup_from_cache's answer, once per socket type; the walk above is what
  // the first of them told. Not agreeing means the second lookup walked
  // otherwise: the files changed in between.
  std::vector<LookupFact> results;
  bool agrees = true;
  // How long the fallback's resolution of the host took, per probed socket
  // type; empty when there was no host.
  std::vector<long> resolve_microseconds;
  // The resolver's message per probed socket type; empty when it resolved.
  std::vector<std::string> resolve_errors;
};

struct LocatorObject {
  std::string path;
  bool this_plugin = false;
};

// The objects of the Kerberos library's plug-in folder that define
// service_locator, in the order it asks them.
struct LocatorFolderFacts {
  std::string folder;
  bool by_name = false;  // asked in the byte order of the names, else the folder's
  std::vector<LocatorObject> locators;
};

// The realm's lines in krb5.conf that say where its servers are, and whether
// DNS may be asked, as the Kerberos library's own profile reads them.
struct ProfileRelation {
  std::string name;  // kdc, primary_kdc, master_kdc, kpasswd_server or admin_server
  std::vector<std::string> values;
};

struct Krb5ConfFacts {
  bool read = false;
  std::string error;                       // the library's message when it cannot read them
  std::vector<std::string> files;          // KRB5_CONFIG's; empty for the library's default
  std::vector<ProfileRelation> relations;  // each one asked about, in a fixed order
  bool dns_lookups = true;
  std::string dns_setting;  // the relation that decided, or empty for the default
  std::string dns_value;    // its first value as written
};

// Whether the other Kerberos library, when installed, ever asks the plug-in:
// it loads plug-ins only from the folders its plugin_dir names.
struct HeimdalFacts {
  bool installed = false;
  std::string library;  // the file its loader found
  std::string error;    // why its configuration could not be read
  bool plugin_dir_set = false;
  std::vector<std::string> plugin_dirs;  // as its library splits them
  std::string default_dir;               // looked in when plugin_dir is not set
  std::string plugin_folder;             // the folder the plug-in is in
  bool asks_plugin = false;
};

struct Facts {
  std::string realm;
  std::string service;  // kdc, master_kdc or kpasswd
  // Realms are case-sensitive; one with lower-case letters is rarely meant.
  bool realm_has_lower_case = false;
  PluginFacts plugin;
  FallbackFacts fallback;
  LocatorFolderFacts locator_folder;
  Krb5ConfFacts krb5_conf;
  HeimdalFacts heimdal;
  // Set when the plug-in ran: whether each of its lookups gave exactly the
  // fallback's answer. When not, the answer came from the agent.
  std::optional<bool> plugin_same_as_fallback;
  bool found_addresses = false;
  // A resolution that takes this long stalls every Kerberos lookup alike.
  long slow_resolve_microseconds = 0;
  bool slow_resolve = false;
};

#endif  // EXPLAIN_FACTS_H

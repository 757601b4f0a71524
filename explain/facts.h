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
  // The libquor.so.0 the loaded plug-in was bound to; empty when it did not
  // load.
  std::string agent_library_in_use;
  bool loaded = false;
  std::string load_error;  // dlerror text, or why the table is unusable
  // The plug-in could not load because the agent's client library is not
  // where it looks for it.
  bool agent_library_missing = false;
  // Set instead when a libquor.so.0 is there but built for another machine
  // (say the other half of a Multi-Arch pair), which the loader passes over:
  // the machine it is for, and this command's own.
  std::string agent_library_machine;
  std::string this_machine;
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
  // When the host did not resolve: its IPv6 addresses, looked up by this
  // command alone (the plug-in asks for IPv4 only).
  std::vector<std::string> ipv6_addresses;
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

// Where one lookup's answer came from, as the plug-in's own walk told it.
enum class AnswerSource : uint8_t {
  kAgent,          // status 0: the agent's list, empty or not
  kAgentDeclined,  // status 36: not handled, and no cache file read
  kCacheFiles,     // no session, or another status: the fallback answered
};

// One lookup of the plug-in's own code, watched.
struct AgentLookupFact {
  int socket_type = 0;
  bool agent_asked = false;                  // the context had a session
  int32_t status = 0;                        // the agent's, when asked
  std::vector<AddressFact> agent_addresses;  // handed over with status 0
  bool fallback_asked = false;
  krb5_error_code fallback_result = 0;
  LookupFact answer;  // what the lookup returned and handed to the callback
  AnswerSource source = AnswerSource::kCacheFiles;
};

// The plug-in's agent step, watched in its own code linked into this command
// and bound to the agent library the loaded plug-in was bound to.
struct AgentFacts {
  bool watched = false;                        // false: the plug-in did not load, nothing ran
  std::string library;                         // the libquor.so.0 the watched code was bound to
  std::string bind_error;                      // why it could not be bound
  std::optional<krb5_error_code> init_result;  // -1: the agent itself
  bool session_opened = false;
  std::vector<AgentLookupFact> lookups;
  // Whether the watched lookups answered as the loaded plug-in did; not, when
  // the agent or the files changed in between, or the installed plug-in is
  // another version than this command's.
  bool agrees_with_plugin = true;
};

// How a child process that asked another locate plug-in ended, when it did
// not get to the end of its run.
enum class ProbeFault : uint8_t { kNone, kCrashed, kExited, kHung, kNoReport };

// Another locate plug-in of the folder that the Kerberos library asks, run
// in a child process as the library runs it: load, init, one lookup per
// socket type, fini. Each step is set once it returned.
struct OtherLocatorFacts {
  std::string path;
  std::optional<bool> loaded;
  std::string load_error;  // dlerror text, or why the table is unusable
  int minor_version = 0;
  std::optional<krb5_error_code> init_result;
  std::vector<LookupFact> lookups;  // in kProbedSocketTypes order, as far as they returned
  bool finished = false;            // fini returned too
  ProbeFault fault = ProbeFault::kNone;
  int signal = 0;                // kCrashed: the signal that ended the child
  int exit_status = 0;           // kExited
  std::string no_report_reason;  // kNoReport
};

// Which answer the client takes: words for scripts, in the man page.
enum class ClientUses : uint8_t {
  kThisPlugin,
  kOtherPlugin,
  kNoAddress,
  kLookupError,
  kCrash,
  kHang,
  kNoPlugin,
  kUnknown,
};

struct Verdict {
  ClientUses uses = ClientUses::kNoPlugin;
  // The plug-in that decides, by its place in the folder's list of locate
  // plug-ins; -1 when none does.
  int deciding = -1;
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
  AgentFacts agent;
  Krb5ConfFacts krb5_conf;
  HeimdalFacts heimdal;
  bool found_addresses = false;
  // A resolution that takes this long stalls every Kerberos lookup alike.
  long slow_resolve_microseconds = 0;
  bool slow_resolve = false;
  // The folder's other locate plug-ins, in the library's order, as far as
  // it asks them: up to the one whose answer it takes.
  std::vector<OtherLocatorFacts> others_asked;
  Verdict verdict;
};

#endif  // EXPLAIN_FACTS_H

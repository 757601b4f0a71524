// SPDX-License-Identifier: MIT
// Every lookup the benchmarks time, as the Kerberos library would make it
// through the plug-in's table, and the floor each cache-file path is held to.
#ifndef BENCH_LOOKUP_CASES_H
#define BENCH_LOOKUP_CASES_H

#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>
#include <stddef.h>

#include <array>
#include <string_view>

#include "bench/cache_fixture.h"
#include "cachefiles/layout.h"
#include "support/services.h"

// Which of the two contexts a case runs on: one whose init opened no agent
// session (every lookup goes to the cache files) or one with a session.
enum class Session { kNone, kAgent };

struct LookupCase {
  const char *name;
  Session session;
  enum locate_service_type type;
  const char *realm;
  krb5_error_code expected_result;
  int expected_addresses;
};

// The lowest service type the service table has no row for, so that the
// unserved case stays unserved whatever rows the table gains.
constexpr enum locate_service_type first_unserved_type() {
  services::ServiceType type = 1;
  while (services::serves(type)) ++type;
  return static_cast<enum locate_service_type>(type);
}

inline constexpr std::array<LookupCase, 6> kLookupCases = {{
    {"realm_file_kdc", Session::kNone, locate_service_kdc, bench_fixture::kRealmWithFile, 0, 1},
    {"realm_file_kpasswd", Session::kNone, locate_service_kpasswd, bench_fixture::kRealmWithFile, 0,
     1},
    {"domain_controller", Session::kNone, locate_service_kdc, bench_fixture::kDomainRealm, 0, 1},
    {"agent_answer", Session::kAgent, locate_service_kdc, bench_fixture::kRealmWithFile, 0, 3},
    {"agent_declined", Session::kAgent, locate_service_kpasswd, bench_fixture::kRealmWithFile,
     KRB5_PLUGIN_NO_HANDLE, 0},
    {"unserved_type", Session::kNone, first_unserved_type(), bench_fixture::kRealmWithFile,
     KRB5_PLUGIN_NO_HANDLE, 0},
}};

// One cache file as the floor touches it; an absent file costs one failed open.
struct FloorFile {
  const char *path;
  size_t buffer_size;
};

// Only the system calls that the verified read of each file needs, then the
// same getaddrinfo the plug-in makes: no checks, no parsing, no copies.
struct FloorCase {
  const char *name;
  const char *floor_of;  // the LookupCase held to this floor
  std::array<FloorFile, 3> files;
  size_t file_count;
  const char *host;
  int32_t port;
};

inline constexpr std::array<FloorCase, 3> kFloorCases = {{
    {"floor_realm_file_kdc",
     "realm_file_kdc",
     {{{bench_fixture::kRealmFilePath.c_str(), cache_layout::kRealmBufferSize}}},
     1,
     bench_fixture::kRealmFileHost,
     services::service_row(locate_service_kdc)->port},
    {"floor_realm_file_kpasswd",
     "realm_file_kpasswd",
     {{{bench_fixture::kRealmFilePath.c_str(), cache_layout::kRealmBufferSize}}},
     1,
     bench_fixture::kRealmFileHost,
     services::service_row(locate_service_kpasswd)->port},
    {"floor_domain_controller",
     "domain_controller",
     {{{bench_fixture::kAbsentRealmFilePath.c_str(), cache_layout::kRealmBufferSize},
       {cache_layout::kDomainFile.c_str(), cache_layout::kNameFileBufferSize},
       {cache_layout::kDomainControllerFile.c_str(), cache_layout::kNameFileBufferSize}}},
     3,
     bench_fixture::kDomainControllerHost,
     services::service_row(locate_service_kdc)->port},
}};

// The Kerberos library runs a whole context for every server it looks for:
// init, one lookup and fini. Its per-realm case is held to the work that
// this must do at least (run_required_work).
struct ContextCase {
  const char *name;
  const char *lookup;    // the LookupCase it runs, on a context of its own
  const char *required;  // the name of its required work
  const char *floor;     // the FloorCase whose file and host that work takes
};

inline constexpr ContextCase kContextCase = {"context_realm_file_kdc", "realm_file_kdc",
                                             "required_realm_file_kdc", "floor_realm_file_kdc"};

// The agent client library's calls that init and fini make, from the copy
// that the plug-in loaded.
struct AgentCalls {
  int32_t (*is_self)();
  int32_t (*session_open)(int32_t kind, int32_t version, void **session);
  int32_t (*session_close)(void *session);
};

// The socket type and family the Kerberos library passes for a UDP lookup.
inline constexpr int kLookupSocketType = 2;  // SOCK_DGRAM
inline constexpr int kLookupFamily = 0;      // AF_UNSPEC

const LookupCase *find_lookup_case(std::string_view name);
const FloorCase *find_floor_case(std::string_view name);

struct LookupOutcome {
  krb5_error_code result;
  int addresses;
};

// One lookup through the table, counting the addresses the callback receives.
LookupOutcome run_lookup(const krb5plugin_service_locate_ftable &table, void *context,
                         const LookupCase &lookup);

// One pass of the floor.
void run_floor(const FloorCase &floor);

// A whole context through the table: init, the lookup, fini.
LookupOutcome run_context(const krb5plugin_service_locate_ftable &table, const LookupCase &lookup);

// What a whole context must do at least, as run_context's floor: the agent
// library's three calls and the context's cell; the floor's file reads into
// a zeroed buffer of the per-realm size; the entry's heap copy and the host
// copied out of it; the resolver on the port's text, every address handed
// to a callback, and the list released.
void run_required_work(const AgentCalls &agent, const FloorCase &floor);

#endif  // BENCH_LOOKUP_CASES_H

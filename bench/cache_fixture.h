// SPDX-License-Identifier: MIT
// The files every case reads: the agent's cache files under the built-in
// state directory and the agent stand-in's script. Only ever written inside
// the private mount namespace of testing/run_in_namespace.sh.
#ifndef BENCH_CACHE_FIXTURE_H
#define BENCH_CACHE_FIXTURE_H

#include <string>
#include <string_view>

#include "cachefiles/layout.h"

namespace bench_fixture {

// Realm with a per-realm file holding "KDC:" and "KPASSWD:" entries.
inline constexpr char kRealmWithFile[] = "ALPHA.TEST";
// Realm without a per-realm file; it is the agent's own domain, so the
// domain-controller file answers.
inline constexpr char kDomainRealm[] = "BETA.TEST";

// The two realms lowered, as the per-realm file names carry them; the domain
// file names the second one.
inline constexpr std::string_view kRealmWithFileLowered = "alpha.test";
inline constexpr std::string_view kDomainRealmLowered = "beta.test";

inline constexpr auto kRealmFilePath =
    cache_layout::join<cache_layout::kStateDir, cache_layout::kFileSeparator,
                       cache_layout::kRealmFilePrefix, kRealmWithFileLowered>();
inline constexpr auto kAbsentRealmFilePath =
    cache_layout::join<cache_layout::kStateDir, cache_layout::kFileSeparator,
                       cache_layout::kRealmFilePrefix, kDomainRealmLowered>();

// Numeric IPv4 hosts, so that resolution never reaches a name server.
inline constexpr char kRealmFileHost[] = "127.0.0.1";
inline constexpr char kDomainControllerHost[] = "127.0.0.2";

// Writes the cache files; throws std::runtime_error outside the namespace
// runner, which alone makes the agent's state folder a throwaway one.
void write_cache_files();

// Writes a stand-in script (a session, three addresses for the KDC, status 36
// for the password-change service) into the namespace's scratch folder and
// returns its path.
std::string write_agent_script();

}  // namespace bench_fixture

#endif  // BENCH_CACHE_FIXTURE_H

// The files every case reads: the agent's cache files under the built-in
// state directory and the agent stand-in's script. Only ever written inside
// the private mount namespace of tests/namespace/run_in_namespace.sh.
#ifndef BENCH_CACHE_FIXTURE_H
#define BENCH_CACHE_FIXTURE_H

#include <string>

namespace bench_fixture {

// Realm with a per-realm file holding "KDC:" and "KPASSWD:" entries.
inline constexpr char kRealmWithFile[] = "ALPHA.TEST";
// Realm without a per-realm file; it is the agent's own domain, so the
// domain-controller file answers.
inline constexpr char kDomainRealm[] = "BETA.TEST";

inline constexpr char kRealmFilePath[] = "/var/quellordix//kset.dc.alpha.test";
inline constexpr char kAbsentRealmFilePath[] = "/var/quellordix//kset.dc.beta.test";
inline constexpr char kDomainFilePath[] = "/var/quellordix//kset.domain";
inline constexpr char kDomainControllerPath[] = "/var/quellordix//kset.domaincontroller";

// Numeric IPv4 hosts, so that resolution never reaches a name server.
inline constexpr char kRealmFileHost[] = "127.0.0.1";
inline constexpr char kDomainControllerHost[] = "127.0.0.2";

// Writes the cache files; throws std::runtime_error outside the namespace
// runner, which alone makes /var/quellordix a throwaway folder.
void write_cache_files();

// Writes a stand-in script (a session, three addresses for the KDC, status 36
// for the password-change service) into the namespace's scratch folder and
// returns its path.
std::string write_agent_script();

}  // namespace bench_fixture

#endif  // BENCH_CACHE_FIXTURE_H

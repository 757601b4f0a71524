// SPDX-License-Identifier: MIT
// Where the local agent keeps its cache files, what they are called, and
// how large the buffers that read them are; each service's entry and port
// are in support/services.h. The one place that says so: the fallback, the
// explain command, the benchmarks, the fuzz targets and the test fixtures
// all take it from here.
#ifndef CACHEFILES_LAYOUT_H
#define CACHEFILES_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <string_view>

namespace cache_layout {

// The agent's state folder; every file below lies directly in it.
inline constexpr std::string_view kStateDir = "/var/quellordix/";

// The agent writes each path with a second slash after the folder; it names
// the same file, and the paths are kept exactly as the agent spells them.
inline constexpr std::string_view kFileSeparator = "/";

// The per-realm file is this name followed by the realm in lower case.
inline constexpr std::string_view kRealmFilePrefix = "kset.dc.";
inline constexpr std::string_view kDomainFileName = "kset.domain";
inline constexpr std::string_view kDomainControllerFileName = "kset.domaincontroller";

// A terminated path made of the pieces above at compile time.
template <size_t N>
struct FixedPath {
  std::array<char, N + 1> chars;

  constexpr const char *c_str() const { return chars.data(); }
  constexpr std::string_view view() const { return {chars.data(), N}; }
};

template <const std::string_view &...Parts>
constexpr auto join() {
  FixedPath<(Parts.size() + ...)> path{};
  size_t at = 0;
  for (std::string_view part : {Parts...}) {
    for (char c : part) path.chars[at++] = c;
  }
  path.chars[at] = '\0';
  return path;
}

// The per-realm path up to the realm, which the caller appends.
inline constexpr auto kRealmFilePathPrefix = join<kStateDir, kFileSeparator, kRealmFilePrefix>();
inline constexpr auto kDomainFile = join<kStateDir, kFileSeparator, kDomainFileName>();
inline constexpr auto kDomainControllerFile =
    join<kStateDir, kFileSeparator, kDomainControllerFileName>();

// Buffers, terminator included. The per-realm buffer's size is the starting
// value of cache_file_buffer_size, which every lookup reads afresh.
inline constexpr int32_t kRealmBufferSize = 3136;
// cache_file_buffer_size stays a variable that every lookup reads afresh,
// as callers and tests have always been able to set it, but the buffer is
// taken from the host's stack: a lookup never takes more than this.
inline constexpr uint64_t kRealmBufferLimit = uint64_t{64} * 1024;
inline constexpr int32_t kNameFileBufferSize = 1024;  // domain and controller files
inline constexpr int32_t kHostSize = 1024;
// An entry copy is a fixed block, so a value never exceeds 255 characters.
inline constexpr size_t kEntryCopySize = 256;
inline constexpr int32_t kPathSize = 1024;
inline constexpr int32_t kLoweredRealmSize = 256;

// The longest per-realm path (prefix and a 255-character realm) is never cut.
static_assert(kRealmFilePathPrefix.view().size() + kLoweredRealmSize <= kPathSize);

}  // namespace cache_layout

#endif  // CACHEFILES_LAYOUT_H

// SPDX-License-Identifier: MIT
// Upper and lower case as the C locale has them, whatever locale the host
// process has set: the agent names its files by these rules, and a host's
// LC_CTYPE must not change which file is opened or which domain matches.
// Only 'A' to 'Z' have another case; every other byte, those above 127
// included, is its own and compares by value.
#ifndef CACHEFILES_C_CASE_H
#define CACHEFILES_C_CASE_H

#include <stddef.h>

#include <array>

namespace c_case {

// A table costs one load per byte on the lookup path, a range test four.
inline constexpr std::array<char, 256> kLower = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return table;
}();

// The byte in lower case by the C locale's rules.
constexpr char lower(char c) noexcept {
  return kLower[static_cast<unsigned char>(c)];
}

// Whether two terminated strings are equal once both are lowered; bytes
// that already agree, as most do, are not looked up.
constexpr bool equal_ignoring_case(const char *a, const char *b) noexcept {
  for (size_t i = 0;; ++i) {
    if (a[i] != b[i] && lower(a[i]) != lower(b[i])) return false;
    if (a[i] == '\0') return true;
  }
}

static_assert(lower('A') == 'a' && lower('I') == 'i' && lower('Z') == 'z');
static_assert(lower('a') == 'a' && lower('@') == '@' && lower('[') == '[');
static_assert(lower('\xC7') == '\xC7' && lower('\xDD') == '\xDD' && lower('\xFF') == '\xFF');
static_assert(equal_ignoring_case("MIT.EDU", "mit.edu") && equal_ignoring_case("", ""));
static_assert(!equal_ignoring_case("\xC7"
                                   "AY",
                                   "\xE7"
                                   "ay") &&
              !equal_ignoring_case("A", "AB"));
static_assert(!equal_ignoring_case("AB", "A") && !equal_ignoring_case("@", "`"));

}  // namespace c_case

#endif  // CACHEFILES_C_CASE_H

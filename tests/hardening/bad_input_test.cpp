// SPDX-License-Identifier: MIT
// Hostile realms and hostile cache-file contents, one table, each through
// the plug-in table's lookup with no agent session. Refusals fall through to
// the domain files, whose controller has an address of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/fixtures/namespace_test.h"

namespace hardening {
namespace {

constexpr char kRealm[] = "BAD.HARDENING.TEST";
constexpr char kLowered[] = "bad.hardening.test";

enum class Expect { honest, domain_controller, no_handle, no_match };

struct BadInput {
  const char *name;
  std::string realm;
  std::string domain;  // the domain file's text
  void (*setup)();
  Expect expect;
};

void PrintTo(const BadInput &input, std::ostream *out) {
  *out << input.name;
}

std::string with_nul(const char *before, const char *after) {
  return std::string(before) + '\0' + after;
}

// Pads an entry with spaces after its comma to an exact length.
std::string padded(size_t length) {
  std::string text = kHonestText;
  text.resize(length, ' ');
  return text;
}

// Deterministic bytes 1..255 with neither comma nor zero: no entry, and no
// host name that could resolve.
std::string junk(size_t length) {
  std::string text;
  uint32_t state = 0x2545f491;
  while (text.size() < length) {
    state = state * 1103515245u + 12345u;
    const char byte = static_cast<char>(1 + (state >> 16) % 255);
    if (byte != ',') text += byte;
  }
  return text;
}

std::string high_bytes() {
  std::string text;
  for (int byte = 0x80; byte <= 0xff; ++byte) text += static_cast<char>(byte);
  return text;
}

void realm_file_is(const std::string &bytes) {
  place_file(realm_file(kLowered), bytes);
}

void symlink_realm_file_to(const char *target) {
  ASSERT_EQ(symlink(target, state_path(realm_file(kLowered)).c_str()), 0) << target;
}

const BadInput kBadInputs[] = {
    {"empty_realm", "", kLowered, [] { realm_file_is(kAttackerText); }, Expect::no_handle},
    // Cut to 255 characters: the file name would be too long to open, and
    // the domain file is compared with the cut realm.
    {"realm_of_10000_characters", std::string(10000, 'A'), std::string(255, 'a'), [] {},
     Expect::domain_controller},
    {"realm_with_slash", "X/Y", "x/y",
     [] {
       ASSERT_EQ(mkdir(state_path(realm_file("x")).c_str(), 0755), 0);
       place_file(realm_file("x/y"), kAttackerText);
     },
     Expect::domain_controller},
    {"realm_climbing_out", "../../../tmp/x", kLowered, [] { realm_file_is(kAttackerText); },
     Expect::no_handle},
    // No slash: a name inside the folder like any other.
    {"realm_dot_dot", "..", kLowered, [] { place_file(realm_file(".."), kHonestText); },
     Expect::honest},
    // Only 'A' to 'Z' are lowered: bytes above 0x7f keep their value.
    {"realm_of_bytes_0x80_to_0xff", high_bytes(), kLowered,
     [] { place_file(realm_file(high_bytes()), kHonestText); }, Expect::honest},
    {"realm_with_high_byte_and_capitals", "\xC4LPHA", kLowered,
     [] { place_file(realm_file("\xC4lpha"), kHonestText); }, Expect::honest},
    {"realm_with_newline", "NEW\nLINE", kLowered,
     [] { place_file(realm_file("new\nline"), kHonestText); }, Expect::honest},
    // A file that is read decides, even when its host cannot be resolved.
    {"binary_junk", kRealm, kLowered, [] { realm_file_is(junk(1000)); }, Expect::no_match},
    {"nul_after_the_entry", kRealm, kLowered,
     [] { realm_file_is(with_nul(kHonestText, kAttackerText)); }, Expect::honest},
    {"nul_first", kRealm, kLowered, [] { realm_file_is(with_nul("", kAttackerText)); },
     Expect::no_match},
    {"nul_inside_the_value", kRealm, kLowered,
     [] { realm_file_is(with_nul("KDC:honest.hard", "ening.test,")); }, Expect::no_match},
    {"file_of_3135_bytes", kRealm, kLowered, [] { realm_file_is(padded(3135)); }, Expect::honest},
    {"file_of_3136_bytes", kRealm, kLowered, [] { realm_file_is(padded(3136)); },
     Expect::domain_controller},
    {"symlink_to_dev_zero", kRealm, kLowered, [] { symlink_realm_file_to("/dev/zero"); },
     Expect::domain_controller},
    {"symlink_to_dev_urandom", kRealm, kLowered, [] { symlink_realm_file_to("/dev/urandom"); },
     Expect::domain_controller},
};

Answer expected_answer(Expect expect) {
  switch (expect) {
    case Expect::honest:
      return {0, {kHonestAddress}};
    case Expect::domain_controller:
      return {0, {kDomainControllerAddress}};
    case Expect::no_handle:
      return {KRB5_PLUGIN_NO_HANDLE, {}};
    case Expect::no_match:
      return {KRB5KDC_ERR_SERVER_NOMATCH, {}};
  }
  return {};
}

class BadInputLookup : public NamespaceTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputLookup, GetsTheAnswerTheFilesGive) {
  const BadInput &input = GetParam();
  place_file(cache_layout::kDomainFileName, input.domain);
  place_file(cache_layout::kDomainControllerFileName, "dc.hardening.test");
  input.setup();
  if (HasFatalFailure()) return;

  zel_test::PluginContext context(table());
  ASSERT_EQ(context.init_result(), 0);
  const Answer answer = lookup(context, locate_service_kdc, input.realm.c_str());
  const Answer expected = expected_answer(input.expect);
  EXPECT_EQ(answer.code, expected.code) << describe(answer);
  EXPECT_EQ(answer.addresses, expected.addresses) << describe(answer);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputLookup, ::testing::ValuesIn(kBadInputs),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hardening

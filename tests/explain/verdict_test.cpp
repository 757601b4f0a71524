// SPDX-License-Identifier: MIT
// Whose answer the client takes, fed runs in the library's order; each row
// is a folder the Kerberos library was seen to handle so in a kinit trace.
#include "explain/verdict.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <array>
#include <optional>
#include <vector>

namespace {

// The two codes lead to different ends: after a decline the choice moves on to the next plug-in,
// while a failure stops it with kLookupError.
constexpr krb5_error_code kDecline = KRB5_PLUGIN_NO_HANDLE;
constexpr krb5_error_code kFails = KRB5_REALM_CANT_RESOLVE;
// A step the run never returned from.
constexpr std::nullopt_t kNever = std::nullopt;

// A run as far as it got; a fault stopped it after the last step given.
constexpr LocatorRun run(std::optional<bool> loaded, std::optional<krb5_error_code> init,
                         std::optional<krb5_error_code> datagram,
                         std::optional<krb5_error_code> stream, size_t addresses = 0,
                         ProbeFault fault = ProbeFault::kNone) {
  LocatorRun r;
  r.loaded = loaded;
  r.init = init;
  r.datagram = datagram;
  r.stream = stream;
  r.addresses = addresses;
  r.fault = fault;
  // Finished follows from the fault alone, so a run whose load or init failed without a fault is
  // marked finished too, although its lookups are unset.
  r.finished = fault == ProbeFault::kNone;
  return r;
}
// For a fault that struck before a lookup returned: both lookup results stay unset and no address
// is counted.
constexpr LocatorRun stopped(std::optional<bool> loaded, std::optional<krb5_error_code> init,
                             ProbeFault fault) {
  return run(loaded, init, kNever, kNever, 0, fault);
}
// Both lookups succeed whatever the count, so answers(0) is a plug-in that claims the realm yet
// gives no address, which the table expects to end in kNoAddress.
constexpr LocatorRun answers(size_t addresses) {
  return run(true, 0, 0, 0, addresses);
}
constexpr LocatorRun declines() {
  return run(true, 0, kDecline, kDecline);
}
constexpr LocatorRun this_plugin(LocatorRun r) {
  r.this_plugin = true;
  return r;
}
// Placed after another plug-in in most rows, so that kThisPlugin with index 1 proves the first run
// was passed over. It is a constant, as the static_assert below needs.
constexpr LocatorRun ours = this_plugin(answers(2));

// Deciding is the index in runs of the plug-in that settled the outcome, or -1 when the list is
// empty or each plug-in declined.
struct Row {
  const char *name;
  std::vector<LocatorRun> runs;
  ClientUses uses;
  int deciding;
};

// Runs are judged from the front, and the first that is not passed over decides. With an init
// result of 12 at index 0 and ours at index 1, the outcome is kThisPlugin and 1. A fault counts
// only if the client would reach it: a crash after a datagram decline is ignored, but one in fini
// after an answer gives kCrash at index 0, even though addresses were handed over.
const Row kRows[] = {
    {"an empty folder", {}, ClientUses::kNoPlugin, -1},
    {"this plug-in alone", {ours}, ClientUses::kThisPlugin, 0},
    {"this plug-in alone, declining", {this_plugin(declines())}, ClientUses::kNoPlugin, -1},
    {"another declines first", {declines(), ours}, ClientUses::kThisPlugin, 1},
    {"another answers first", {answers(1), ours}, ClientUses::kOtherPlugin, 0},
    {"this plug-in declines, another after it answers",
     {this_plugin(declines()), answers(1)},
     ClientUses::kOtherPlugin,
     1},
    {"another answers datagram only: its stream decline keeps that answer",
     {run(true, 0, 0, kDecline, 1), ours},
     ClientUses::kOtherPlugin,
     0},
    {"another's datagram decline: no stream lookup follows, so a crash there is harmless",
     {run(true, 0, kDecline, kNever, 0, ProbeFault::kCrashed), ours},
     ClientUses::kThisPlugin,
     1},
    {"another's init fails: passed over",
     {run(true, 12, kNever, kNever), ours},
     ClientUses::kThisPlugin,
     1},
    {"another cannot be loaded: passed over",
     {run(false, kNever, kNever, kNever), ours},
     ClientUses::kThisPlugin,
     1},
    {"another crashes while loaded",
     {stopped(kNever, kNever, ProbeFault::kCrashed), ours},
     ClientUses::kCrash,
     0},
    {"another ends the process in init",
     {stopped(true, kNever, ProbeFault::kExited), ours},
     ClientUses::kCrash,
     0},
    {"another hangs in its datagram lookup",
     {stopped(true, 0, ProbeFault::kHung), ours},
     ClientUses::kHang,
     0},
    {"another's datagram lookup fails",
     {run(true, 0, kFails, kNever), ours},
     ClientUses::kLookupError,
     0},
    {"another answers datagram, its stream lookup fails",
     {run(true, 0, 0, kFails, 1), ours},
     ClientUses::kLookupError,
     0},
    {"another answers with no address", {answers(0), ours}, ClientUses::kNoAddress, 0},
    {"another crashes in fini after answering",
     {run(true, 0, 0, 0, 1, ProbeFault::kCrashed), ours},
     ClientUses::kCrash,
     0},
    {"another's probe gave no report",
     {stopped(kNever, kNever, ProbeFault::kNoReport), ours},
     ClientUses::kUnknown,
     0},
};

TEST(Verdict, TakesTheFirstPlugInThatDoesNotDecline) {
  for (const Row &row : kRows) {
    const Verdict verdict = decide(row.runs);
    EXPECT_EQ(verdict.uses, row.uses) << row.name;
    EXPECT_EQ(verdict.deciding, row.deciding) << row.name;
  }
}

// The decision is a constant expression, so a folder known when building is
// decided then.
static_assert(decide(std::array{declines(), ours}).uses == ClientUses::kThisPlugin);

TEST(Verdict, EveryVerdictHasItsOwnWord) {
  // This list is kept by hand: a value added to ClientUses must be added here as well, or its text
  // and word go unchecked.
  const ClientUses all[] = {ClientUses::kThisPlugin, ClientUses::kOtherPlugin,
                            ClientUses::kNoAddress,  ClientUses::kLookupError,
                            ClientUses::kCrash,      ClientUses::kHang,
                            ClientUses::kNoPlugin,   ClientUses::kUnknown};
  std::vector<std::string_view> words;
  for (ClientUses uses : all) {
    EXPECT_FALSE(verdict_text(uses).empty());
    // Compares with the words gathered so far before adding its own, so each pair is compared once
    // and no word meets itself.
    for (std::string_view word : words) EXPECT_NE(word, verdict_word(uses));
    words.push_back(verdict_word(uses));
  }
}

// The folder's list with this plug-in in its place, others in theirs, up to
// the first other one not probed.
TEST(Verdict, FolderRunsFollowTheFolderOrder) {
  LocatorFolderFacts folder;
  // This plug-in sits in the middle, so its run has to be slotted between the two others and not
  // put at either end.
  folder.locators = {{"/f/a.so", false}, {"/f/ours.so", true}, {"/f/c.so", false}};
  PluginFacts plugin;
  plugin.loaded = true;
  plugin.init_result = 0;
  plugin.lookups = {{SOCK_DGRAM, kDecline, {}}, {SOCK_STREAM, kDecline, {}}};
  OtherLocatorFacts declining;
  declining.loaded = true;
  declining.init_result = 0;
  declining.lookups = plugin.lookups;
  declining.finished = true;
  OtherLocatorFacts answering = declining;
  // Only the datagram result changes and the stream lookup still declines, yet this is enough for
  // the plug-in to count as answering.
  answering.lookups[0].result = 0;
  answering.lookups[0].addresses = {{"AF_INET", "SOCK_DGRAM", "127.0.0.9", 88}};

  // The others' facts come in folder order without this plug-in: the first belongs to a.so, the
  // second to c.so, and the separate plugin facts fill the place between them.
  const auto runs = folder_runs(folder, {declining, answering}, plugin);
  ASSERT_EQ(runs.size(), 3U);
  EXPECT_TRUE(runs[1].this_plugin);
  EXPECT_EQ(decide(runs).uses, ClientUses::kOtherPlugin);
  // The index counts places in the folder: c.so is the second of the others but stands at 2.
  EXPECT_EQ(decide(runs).deciding, 2);
  // With facts for a.so only, the list holds a.so and ours and ends at c.so. With none it ends at
  // a.so, so even our own run is left out, since what comes before it is unknown.
  EXPECT_EQ(folder_runs(folder, {declining}, plugin).size(), 2U);
  EXPECT_EQ(folder_runs(folder, {}, plugin).size(), 0U);
}

// Only what the library's callback keeps counts: an address of another
// family or socket type is no address to send a request to.
TEST(Verdict, AddressesTheLibraryDropsDoNotCount) {
  OtherLocatorFacts other;
  other.loaded = true;
  other.init_result = 0;
  other.finished = true;
  // Both lookups return 0, so only the addresses can bring the count to zero: the first has a
  // family that is dropped, the second a socket type that is.
  other.lookups = {{SOCK_DGRAM, 0, {{"AF_UNIX", "SOCK_DGRAM", "", 0}}},
                   {SOCK_STREAM, 0, {{"AF_INET", "SOCK_RAW", "127.0.0.9", 88}}}};
  EXPECT_EQ(run_of(other).addresses, 0U);
  // The filter works on single addresses: the raw one in the same lookup is still dropped while
  // this one counts, which also shows that IPv6 is kept.
  other.lookups[1].addresses.push_back({"AF_INET6", "SOCK_STREAM", "::1", 88});
  EXPECT_EQ(run_of(other).addresses, 1U);
}

}  // namespace

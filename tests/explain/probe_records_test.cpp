// SPDX-License-Identifier: MIT
// What the parent makes of the bytes a probing child sent: the plug-in runs
// inside that child and may write anything to its pipe, so no bytes may
// lead the parent astray.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "explain/other_locator_probe.h"

namespace {

// The record starts zeroed and strncpy copies at most one byte less than the field holds, so a
// record built here always has a terminated text. Family and port are the same in each record and
// are checked only through an address record.
ProbeRecord record(char step, int32_t value = 0, int32_t socket_type = 0, const char *text = "") {
  ProbeRecord r = {};
  r.step = step;
  r.value = value;
  r.socket_type = socket_type;
  r.family = AF_INET;
  r.port = 88;
  strncpy(r.text, text, sizeof r.text - 1);
  return r;
}

// Lays the structs back to back as raw memory, the form in which read_probe_records takes them. An
// empty vector's data() may be null, which memcpy must not be given even for zero bytes, hence the
// guard.
std::vector<unsigned char> bytes_of(const std::vector<ProbeRecord> &records) {
  std::vector<unsigned char> bytes(records.size() * sizeof(ProbeRecord));
  if (!records.empty()) memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

// Starts from default facts, so a step with no record keeps its unset value and a test can tell it
// from a step that failed.
OtherLocatorFacts read(const std::vector<unsigned char> &bytes) {
  OtherLocatorFacts facts;
  read_probe_records(bytes.data(), bytes.size(), facts);
  return facts;
}

// The value of a load record comes back as minor_version, while in init and lookup records it is
// the step's result code.
const ProbeRecord kLoaded = record(probe_step::kLoaded, 1);
const ProbeRecord kInitOk = record(probe_step::kInit, 0);
const ProbeRecord kDgramAddress = record(probe_step::kAddress, 0, SOCK_DGRAM, "127.0.0.9");
const ProbeRecord kDgramDone = record(probe_step::kLookup, 0, SOCK_DGRAM);
const ProbeRecord kStreamDone = record(probe_step::kLookup, KRB5_PLUGIN_NO_HANDLE, SOCK_STREAM);
const ProbeRecord kFinished = record(probe_step::kFinished);

TEST(ProbeRecords, AWholeRunGivesEveryStep) {
  // An address comes before the lookup record that closes its step: the datagram address is held
  // until kDgramDone arrives and then appears under lookups[0].
  const OtherLocatorFacts facts =
      read(bytes_of({kLoaded, kInitOk, kDgramAddress, kDgramDone, kStreamDone, kFinished}));
  EXPECT_EQ(facts.fault, ProbeFault::kNone) << facts.no_report_reason;
  EXPECT_EQ(facts.loaded, true);
  EXPECT_EQ(facts.minor_version, 1);
  EXPECT_EQ(facts.init_result, 0);
  ASSERT_EQ(facts.lookups.size(), 2U);
  ASSERT_EQ(facts.lookups[0].addresses.size(), 1U);
  EXPECT_EQ(facts.lookups[0].addresses[0].address, "127.0.0.9");
  EXPECT_EQ(facts.lookups[0].addresses[0].family, "AF_INET");
  EXPECT_EQ(facts.lookups[0].addresses[0].socket_type, "SOCK_DGRAM");
  EXPECT_EQ(facts.lookups[0].addresses[0].port, 88);
  // A decline is kept as a lookup with its own result, and the datagram address does not carry
  // over into it.
  EXPECT_EQ(facts.lookups[1].result, KRB5_PLUGIN_NO_HANDLE);
  EXPECT_TRUE(facts.lookups[1].addresses.empty());
  EXPECT_TRUE(facts.finished);
  EXPECT_TRUE(run_complete(facts));
}

// The runs that end early by the plug-in's own answer are complete; one
// that stopped inside a step is not, and tells which step.
TEST(ProbeRecords, ShorterRunsTellWhereTheyStopped) {
  const OtherLocatorFacts load_failed =
      read(bytes_of({record(probe_step::kLoadFailed, 0, 0, "no such file")}));
  // False here differs from unset: the load returned with an error, so the run counts as complete
  // without a finishing record.
  EXPECT_EQ(load_failed.loaded, false);
  EXPECT_EQ(load_failed.load_error, "no such file");
  EXPECT_TRUE(run_complete(load_failed));

  // A nonzero init result ends the run in the same way, with no lookup or finishing record
  // expected after it.
  const OtherLocatorFacts init_failed = read(bytes_of({kLoaded, record(probe_step::kInit, 12)}));
  EXPECT_EQ(init_failed.init_result, 12);
  EXPECT_TRUE(run_complete(init_failed));

  struct Stop {
    std::vector<ProbeRecord> records;
    const char *word;
  };
  // Each word names the step after the last one that returned. With load and init recorded, an
  // address alone still gives lookup_dgram; only the datagram's lookup record moves the stop on to
  // lookup_stream.
  const Stop stops[] = {
      {{}, "load"},
      {{kLoaded}, "init"},
      // An address handed over before the crash is not a lookup's answer.
      {{kLoaded, kInitOk, kDgramAddress}, "lookup_dgram"},
      {{kLoaded, kInitOk, kDgramDone}, "lookup_stream"},
      {{kLoaded, kInitOk, kDgramDone, kStreamDone}, "fini"},
  };
  for (const Stop &stop : stops) {
    const OtherLocatorFacts facts = read(bytes_of(stop.records));
    // Stopping early is not a fault of the bytes, so fault stays kNone and only run_complete tells
    // such a run from a whole one.
    EXPECT_EQ(facts.fault, ProbeFault::kNone) << stop.word;
    EXPECT_FALSE(run_complete(facts)) << stop.word;
    EXPECT_EQ(stopped_step(facts).word, stop.word);
  }
  EXPECT_TRUE(read(bytes_of({kLoaded, kInitOk, kDgramAddress})).lookups.empty());
}

TEST(ProbeRecords, BytesOutOfOrderAreNoReport) {
  ProbeRecord endless = kDgramAddress;
  // Fills the field to its last byte, which record() cannot do since it leaves a final zero.
  memset(endless.text, 'x', sizeof endless.text);
  std::vector<ProbeRecord> flood = {kLoaded, kInitOk};
  // These addresses are well formed and in order within the datagram lookup, so their number, one
  // over the limit, is the only ground for refusal.
  flood.insert(flood.end(), kOtherLocatorMaxAddresses + 1, kDgramAddress);
  struct Case {
    const char *name;
    std::vector<ProbeRecord> records;
    const char *reason;
  };
  // Records are counted from 1 and the reason names the first one that breaks the order: in load,
  // init, stream lookup, the stream record is number 3 because a datagram lookup had to come
  // before it.
  const Case cases[] = {
      {"unknown step", {kLoaded, record('?')}, "record 2: an unknown step"},
      {"second load", {kLoaded, kLoaded}, "record 2: a second load"},
      {"init before load", {kInitOk}, "record 1: an init out of order"},
      {"init after a failed load",
       {record(probe_step::kLoadFailed), kInitOk},
       "record 2: an init out of order"},
      {"address before init", {kLoaded, kDgramAddress}, "record 2: an address outside a lookup"},
      {"address after a failed init",
       {kLoaded, record(probe_step::kInit, 12), kDgramAddress},
       "record 3: an address outside a lookup"},
      {"stream before datagram",
       {kLoaded, kInitOk, kStreamDone},
       "record 3: a lookup out of order"},
      {"a third lookup",
       {kLoaded, kInitOk, kDgramDone, kStreamDone, kStreamDone},
       "record 5: a lookup out of order"},
      {"fini before the lookups", {kLoaded, kInitOk, kFinished}, "record 3: a fini out of order"},
      {"text without its end", {kLoaded, kInitOk, endless}, "record 3: a text without its end"},
      {"too many addresses", flood, "too many addresses"},
  };
  for (const Case &c : cases) {
    const OtherLocatorFacts facts = read(bytes_of(c.records));
    EXPECT_EQ(facts.fault, ProbeFault::kNoReport) << c.name;
    // Looks for the reason as a part of the message, so other text may stand around it.
    EXPECT_NE(facts.no_report_reason.find(c.reason), std::string::npos)
        << c.name << ": " << facts.no_report_reason;
  }
  std::vector<unsigned char> cut = bytes_of({kLoaded, kInitOk});
  // One missing byte spoils the second record only. The load read before it stays in the facts, so
  // a reader must check fault before relying on the other fields.
  cut.pop_back();
  const OtherLocatorFacts facts = read(cut);
  EXPECT_EQ(facts.fault, ProbeFault::kNoReport);
  EXPECT_NE(facts.no_report_reason.find("record 2: a record cut short"), std::string::npos);
  EXPECT_EQ(facts.loaded, true);
}

}  // namespace

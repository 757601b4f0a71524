// SPDX-License-Identifier: MIT
// The explain command's reading of a probing child's bytes, on arbitrary
// bytes: the other plug-in runs in that child and may write anything to its
// pipe. Whatever comes, the facts stay within the bounds of a real run and
// the verdict on them is one of its words; a violation aborts.
#include <stdint.h>
#include <stdlib.h>

#include "explain/other_locator_probe.h"
#include "explain/plugin_probe.h"
#include "explain/verdict.h"

namespace {

void require(bool holds) {
  if (!holds) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  OtherLocatorFacts facts;
  read_probe_records(data, size, facts);
  require(facts.fault == ProbeFault::kNone || facts.fault == ProbeFault::kNoReport);
  require((facts.fault == ProbeFault::kNoReport) == !facts.no_report_reason.empty());
  require(facts.lookups.size() <= std::size(kProbedSocketTypes));
  for (size_t i = 0; i < facts.lookups.size(); ++i) {
    require(facts.lookups[i].socket_type == kProbedSocketTypes[i]);
    require(facts.lookups[i].addresses.size() <= kOtherLocatorMaxAddresses);
  }
  require(!facts.finished || facts.lookups.size() == std::size(kProbedSocketTypes));
  require(facts.lookups.empty() || facts.init_result == 0);
  require(!facts.init_result || facts.loaded == true);
  const LocatorRun runs[] = {run_of(facts)};
  const Verdict verdict = decide(runs);
  require(!verdict_word(verdict.uses).empty());
  require(verdict.deciding == -1 || verdict.deciding == 0);
  if (!run_complete(facts)) require(!stopped_step(facts).word.empty());
  return 0;
}

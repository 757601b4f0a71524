// SPDX-License-Identifier: MIT
#include "explain/verdict.h"

#include <sys/socket.h>

#include <algorithm>
#include <iterator>

#include "explain/names.h"

namespace {

struct VerdictWords {
  ClientUses uses;
  std::string_view word;
  std::string_view text;
};

// "it" is the plug-in that decides; the report names it before the text.
constexpr VerdictWords kVerdictWords[] = {
    {ClientUses::kThisPlugin, "this_plugin",
     "the client sends its request to this plug-in's addresses"},
    {ClientUses::kOtherPlugin, "other_plugin",
     "the client sends its request to the addresses of that other plug-in, and never asks this "
     "one"},
    {ClientUses::kNoAddress, "no_address",
     "it answers with no address, so the client stops: \"Cannot find KDC for realm\""},
    {ClientUses::kLookupError, "lookup_error",
     "its lookup fails, so the client stops with that error"},
    {ClientUses::kCrash, "plugin_crashes",
     "it ends the process that asks it, so every client crashes"},
    {ClientUses::kHang, "plugin_hangs", "it does not return, so every client hangs"},
    {ClientUses::kNoPlugin, "no_plugin",
     "no locate plug-in answers, so the Kerberos library goes on to its own configuration"},
    {ClientUses::kUnknown, "unknown",
     "its probe gave no usable report, so which answer the client takes is not known"},
};

// Each ClientUses value passed in needs its row in the table: the search result is dereferenced
// without a test for the end.
const VerdictWords &words_of(ClientUses uses) {
  return *std::find_if(std::begin(kVerdictWords), std::end(kVerdictWords),
                       [&](const VerdictWords &w) { return w.uses == uses; });
}

// Sums over both lookups, so an address reported for datagram and again for stream counts twice.
// Two IPv4 datagram entries and one IPv6 stream entry give 3; an entry of another family or socket
// type adds nothing.
size_t taken_addresses(const std::vector<LookupFact> &lookups) {
  size_t count = 0;
  for (const LookupFact &lookup : lookups) {
    // The library's callback drops what it could not send a request to.
    count +=
        std::count_if(lookup.addresses.begin(), lookup.addresses.end(), [](const AddressFact &a) {
          return (a.family == family_name(AF_INET) || a.family == family_name(AF_INET6)) &&
                 (a.socket_type == socket_type_name(SOCK_DGRAM) ||
                  a.socket_type == socket_type_name(SOCK_STREAM));
        });
  }
  return count;
}

// Position tells the lookups apart: the first is the datagram one, the second the stream one. A
// missing entry leaves its field unset, which decide() takes as a run that stopped there, unless
// an earlier result already settled it.
void set_lookups(const std::vector<LookupFact> &lookups, LocatorRun &run) {
  if (!lookups.empty()) run.datagram = lookups[0].result;
  if (lookups.size() > 1) run.stream = lookups[1].result;
  run.addresses = taken_addresses(lookups);
}

}  // namespace

// finished and fault keep their defaults, so a step missing here makes decide() answer kUnknown,
// never kHang or kCrash.
LocatorRun run_of(const PluginFacts &plugin) {
  LocatorRun run;
  run.this_plugin = true;
  run.loaded = plugin.loaded;
  run.init = plugin.init_result;
  set_lookups(plugin.lookups, run);
  return run;
}

LocatorRun run_of(const OtherLocatorFacts &other) {
  LocatorRun run;
  run.loaded = other.loaded;
  run.init = other.init_result;
  set_lookups(other.lookups, run);
  // decide() reads the fault only when a step is unset or finished is false; a plug-in that
  // declined is passed over whatever these two say.
  run.finished = other.finished;
  run.fault = other.fault;
  return run;
}

std::vector<LocatorRun> folder_runs(const LocatorFolderFacts &folder,
                                    const std::vector<OtherLocatorFacts> &others,
                                    const PluginFacts &plugin) {
  std::vector<LocatorRun> runs;
  size_t next_other = 0;
  for (const LocatorObject &object : folder.locators) {
    if (object.this_plugin) {
      runs.push_back(run_of(plugin));
    } else if (next_other < others.size()) {
      // others holds no entry for this plug-in, so it needs its own index, which moves only here.
      runs.push_back(run_of(others[next_other++]));
    } else {
      // Stopping, not skipping, keeps runs a prefix of the folder's list, so the index in a
      // verdict is also a position there. With three locators, this plug-in second and one entry
      // in others, two runs come back.
      break;
    }
  }
  return runs;
}

std::string_view verdict_word(ClientUses uses) {
  return words_of(uses).word;
}

std::string_view verdict_text(ClientUses uses) {
  return words_of(uses).text;
}

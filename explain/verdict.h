// SPDX-License-Identifier: MIT
// Which locate plug-in's answer the client takes. The Kerberos library (MIT
// krb5, as its traces show) asks the plug-ins of its folder in its order, one
// context each: a plug-in whose init fails or that cannot be loaded is
// passed over; otherwise its datagram lookup decides. A decline sends the
// library on to the next plug-in without a stream lookup; any other error
// stops the client; success is followed by a stream lookup on the same
// context, where a decline still keeps the datagram answer and an error
// stops the client. The first plug-in that got that far is the one used,
// even with no address at all.
#ifndef EXPLAIN_VERDICT_H
#define EXPLAIN_VERDICT_H

#include <krb5/krb5.h>

#include <stddef.h>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "explain/facts.h"

// One plug-in's run, as far as it got: each step is set once it returned.
struct LocatorRun {
  bool this_plugin = false;
  std::optional<bool> loaded;  // false: the library passes over it
  std::optional<krb5_error_code> init;
  std::optional<krb5_error_code> datagram;
  std::optional<krb5_error_code> stream;
  bool finished = true;  // fini returned
  ProbeFault fault = ProbeFault::kNone;
  size_t addresses = 0;  // that the library takes, from both lookups
};

namespace verdict_detail {

constexpr Verdict stopped(const LocatorRun &run, int index) {
  if (run.fault == ProbeFault::kHung) return {ClientUses::kHang, index};
  if (run.fault == ProbeFault::kCrashed || run.fault == ProbeFault::kExited)
    return {ClientUses::kCrash, index};
  return {ClientUses::kUnknown, index};
}

constexpr bool fails(krb5_error_code code) {
  return code != 0 && code != KRB5_PLUGIN_NO_HANDLE;
}

}  // namespace verdict_detail

// The plug-in whose answer the client takes, from the runs in the library's
// order; pure, so that a table of runs can be fed to it.
constexpr Verdict decide(std::span<const LocatorRun> runs) {
  using verdict_detail::fails;
  using verdict_detail::stopped;
  for (size_t i = 0; i < runs.size(); ++i) {
    const LocatorRun &run = runs[i];
    const int index = static_cast<int>(i);
    if (!run.loaded) return stopped(run, index);
    if (!*run.loaded) continue;
    if (!run.init) return stopped(run, index);
    if (*run.init != 0) continue;
    if (!run.datagram) return stopped(run, index);
    if (*run.datagram == KRB5_PLUGIN_NO_HANDLE) continue;
    if (fails(*run.datagram)) return {ClientUses::kLookupError, index};
    if (!run.stream) return stopped(run, index);
    if (fails(*run.stream)) return {ClientUses::kLookupError, index};
    if (!run.finished) return stopped(run, index);
    if (run.addresses == 0) return {ClientUses::kNoAddress, index};
    return {run.this_plugin ? ClientUses::kThisPlugin : ClientUses::kOtherPlugin, index};
  }
  return {};
}

// This plug-in's run, from the in-process probe.
LocatorRun run_of(const PluginFacts &plugin);

// Another plug-in's run, from its child process.
LocatorRun run_of(const OtherLocatorFacts &other);

// The runs of the folder's locate plug-ins in the library's order, as far as
// others holds them: this plug-in's from its probe, the others' from theirs,
// in their order. A folder without this plug-in never runs it.
std::vector<LocatorRun> folder_runs(const LocatorFolderFacts &folder,
                                    const std::vector<OtherLocatorFacts> &others,
                                    const PluginFacts &plugin);

// The stable word of a verdict for scripts, and its line for a person.
std::string_view verdict_word(ClientUses uses);
std::string_view verdict_text(ClientUses uses);

#endif  // EXPLAIN_VERDICT_H

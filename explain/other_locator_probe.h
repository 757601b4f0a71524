// SPDX-License-Identifier: MIT
// Asks the other locate plug-ins of the Kerberos library's folder what they
// answer, each the way the library asks it, in a child process of its own:
// a plug-in that crashes or hangs there would do the same in every client,
// and must not take the command down with it.
#ifndef EXPLAIN_OTHER_LOCATOR_PROBE_H
#define EXPLAIN_OTHER_LOCATOR_PROBE_H

#include <krb5/locate_plugin.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "explain/facts.h"

// A child that has not ended by then is killed and reported as hung.
inline constexpr int kOtherLocatorSeconds = 5;

// At most this many addresses of one lookup are reported.
inline constexpr size_t kOtherLocatorMaxAddresses = 256;

// What the child sends for each step that returned, whole records only.
struct ProbeRecord {
  char step;            // one of the ProbeStep letters
  int32_t value;        // minor version, init result or lookup result
  int32_t socket_type;  // of a lookup or an address
  int32_t family;       // of an address
  int32_t port;         // of an address
  char text[236];       // dlerror text or numeric address, NUL-terminated
};
static_assert(sizeof(ProbeRecord) == 256);

namespace probe_step {
inline constexpr char kLoaded = 'L';
inline constexpr char kLoadFailed = 'E';
inline constexpr char kInit = 'I';
inline constexpr char kAddress = 'A';
inline constexpr char kLookup = 'R';
inline constexpr char kFinished = 'F';
}  // namespace probe_step

// The facts that the child's bytes tell, into facts (its path left as it
// is). Pure, and safe on any bytes: records out of the order the child
// sends them, a record cut short, too many addresses or a text without its
// end make it a kNoReport with the reason.
void read_probe_records(const unsigned char *bytes, size_t size, OtherLocatorFacts &facts);

// Whether a report that read_probe_records took in has every step that the
// plug-in's run makes: a child that ends before is reported by how it ended.
bool run_complete(const OtherLocatorFacts &facts);

// Where a run that did not complete stopped: a word for scripts and the
// words for a person ("in init").
struct StoppedStep {
  std::string_view word;
  std::string_view text;
};
StoppedStep stopped_step(const OtherLocatorFacts &facts);

// Load, init with a Kerberos context, a lookup per socket type of
// kProbedSocketTypes, fini: in a child process, killed after
// kOtherLocatorSeconds.
OtherLocatorFacts probe_other_locator(const std::string &path,
                                      enum locate_service_type service_type,
                                      const std::string &realm);

// The folder's other locate plug-ins in the library's order, each probed,
// as far as the library asks them with this plug-in's answer in its place.
std::vector<OtherLocatorFacts> ask_other_locators(const LocatorFolderFacts &folder,
                                                  const PluginFacts &plugin,
                                                  enum locate_service_type service_type,
                                                  const std::string &realm);

#endif  // EXPLAIN_OTHER_LOCATOR_PROBE_H

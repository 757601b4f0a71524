// SPDX-License-Identifier: MIT
#include <stdio.h>

#include <string>

#include "cachefiles/layout.h"
#include "explain/advice.h"
#include "explain/after_decline.h"
#include "explain/names.h"
#include "explain/other_locator_probe.h"
#include "explain/report.h"
#include "explain/verdict.h"
#include "safefile/safefile.h"

namespace {

// Raised whenever a key changes meaning or goes; a new key alone keeps it.
// 2: the agent step watched, "source" for each lookup, no
// plugin_same_as_fallback.
constexpr int kFormatVersion = 2;

// JSON string of a text whose bytes need not be UTF-8: each byte outside
// printable ASCII becomes the code point of the same value (\u0000 to
// \u00ff), so the output is plain ASCII, hence valid UTF-8, and encoding a
// string as ISO 8859-1 gives back its exact bytes.
std::string js(const std::string &text) {
  // The opening quote goes in first and the closing one on return, so callers paste the result
  // straight into an object. An empty text gives "", not null; a caller that wants null for a
  // missing value tests for emptiness itself.
  std::string out = "\"";
  // Reading the bytes as unsigned char matters: where plain char is signed, a byte such as 0xe9
  // would be negative, pass the c < 0x20 test and print as eight hex digits instead of four.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string jb(bool value) {
  return value ? "true" : "false";
}

// Joins what item returns for each element, in order, with commas between; no items give []. The
// item function must return finished JSON, as nothing is quoted or escaped here.
template <typename T, typename F>
std::string array_of(const std::vector<T> &items, F item) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ",") + item(items[i]);
  return out + "]";
}

std::string address_json(const AddressFact &a) {
  return "{\"family\":" + js(a.family) + ",\"socket_type\":" + js(a.socket_type) +
         ",\"address\":" + js(a.address) + ",\"port\":" + std::to_string(a.port) + "}";
}

// The closing brace must stay the last character of this text, because plugin_lookup_json takes it
// off to append a key of its own.
std::string lookup_json(const LookupFact &l) {
  return "{\"socket_type\":" + js(socket_type_name(l.socket_type)) +
         ",\"result\":" + std::to_string(l.result) +
         ",\"result_name\":" + js(result_name(l.result)) +
         ",\"addresses\":" + array_of(l.addresses, address_json) + "}";
}

std::string next_json(const NextStep &step) {
  return "{\"step\":" + js(std::string(step.key)) + ",\"text\":" + js(std::string(step.text)) + "}";
}

// A plug-in lookup, with what the Kerberos library does after it.
std::string plugin_lookup_json(const LookupFact &l, const NextStep &declined) {
  std::string out = lookup_json(l);
  // Drops the closing brace so that "next" becomes one more key of the same object:
  // {...,"addresses":[]} turns into {...,"addresses":[],"next":{...}}.
  out.pop_back();
  return out + ",\"next\":" + next_json(next_after_lookup(l, declined)) + "}";
}

// The declined step is worked out once by the caller and handed on, so the step for a plug-in left
// out and the steps after its lookups rest on the same reading of the configuration.
std::string plugin_json(const PluginFacts &p, const NextStep &declined) {
  std::string out =
      "{\"path\":" + js(p.path) +
      ",\"agent_library\":" + (p.agent_library.empty() ? "null" : js(p.agent_library)) +
      ",\"loaded\":" + jb(p.loaded) + ",\"error\":" + (p.loaded ? "null" : js(p.load_error)) +
      ",\"agent_library_missing\":" + jb(p.agent_library_missing) + ",\"agent_library_machine\":" +
      (p.agent_library_machine.empty() ? "null" : js(p.agent_library_machine)) +
      ",\"agent_library_dir\":" + js(ZEL_AGENT_LIBDIR);
  // This key is left out, not set to null, when the plug-in did not load, and so are the two
  // init_result keys when there is no result. Readers must test for their presence.
  if (p.loaded) out += ",\"minor_version\":" + std::to_string(p.minor_version);
  if (p.init_result) {
    out += ",\"init_result\":" + std::to_string(*p.init_result) +
           ",\"init_result_name\":" + js(result_name(*p.init_result));
  }
  // An absent init_result does not count as left out; a non-zero one does. So a loaded plug-in
  // with result 0 gets "next":null here and a step under each lookup, while one with result -1
  // gets the step that follows without the plug-in.
  const bool left_out = !p.loaded || (p.init_result && *p.init_result != 0);
  out += ",\"next\":" + (left_out ? next_json(next_without_plugin(declined)) : "null");
  // The lambda adds the second argument that plugin_lookup_json needs. Holding declined by
  // reference is fine because array_of calls it before this statement ends.
  return out + ",\"lookups\":" +
         array_of(p.lookups, [&](const LookupFact &l) { return plugin_lookup_json(l, declined); }) +
         "}";
}

// Values that exist only after a question was put are null when it was not: status and its meaning
// hang on agent_asked, fallback_result on fallback_asked. A reader can thus tell a real 0 from a
// lookup that did not take place.
std::string agent_lookup_json(const AgentLookupFact &l) {
  return "{\"socket_type\":" + js(socket_type_name(l.socket_type)) +
         ",\"agent_asked\":" + jb(l.agent_asked) +
         ",\"status\":" + (l.agent_asked ? std::to_string(l.status) : "null") +
         ",\"status_meaning\":" +
         (l.agent_asked ? js(std::string(agent_status_meaning(l.status))) : "null") +
         ",\"addresses\":" + array_of(l.agent_addresses, address_json) +
         ",\"fallback_asked\":" + jb(l.fallback_asked) +
         ",\"fallback_result\":" + (l.fallback_asked ? std::to_string(l.fallback_result) : "null") +
         ",\"source\":" + js(std::string(source_step(l.source).key)) + "}";
}

std::string agent_json(const AgentFacts &a) {
  // An empty library or bind_error means there is no value, so it becomes null. Once the step was
  // watched, the error is null whatever bind_error holds.
  std::string out = "{\"watched\":" + jb(a.watched) +
                    ",\"library\":" + (a.library.empty() ? "null" : js(a.library)) +
                    ",\"error\":" + (a.watched || a.bind_error.empty() ? "null" : js(a.bind_error));
  // An init result of -1 marks a process that counts as the agent itself. The optional is tested
  // before it is read, so a missing result gives false.
  out += ",\"is_agent_itself\":" + jb(a.init_result && *a.init_result == -1) +
         ",\"session_opened\":" + jb(a.session_opened) +
         ",\"lookups\":" + array_of(a.lookups, agent_lookup_json) +
         ",\"agrees_with_plugin\":" + jb(a.agrees_with_plugin);
  return out + "}";
}

std::string file_json(const FileFact &f) {
  std::string out =
      "{\"path\":" + js(f.path) + ",\"skipped\":" + jb(f.skipped) + ",\"read\":" + jb(f.read);
  // The object has three shapes: a file that was read has a length and no reason, a skipped one
  // has a reason and no status, and one that failed has both status and reason.
  if (f.read) return out + ",\"length\":" + std::to_string(f.length) + "}";
  // A file that passed the open was refused for its length, not a status.
  if (!f.skipped)
    out += ",\"status\":" + (f.status == SAFE_OK ? "null" : js(safe_status_name(f.status)));
  return out + ",\"reason\":" + js(f.reason) + "}";
}

// HostRule::kNone leaves the switch and becomes null. So would a value added to the enumeration
// later, until it gets a case and a word here.
std::string rule_json(HostRule rule) {
  switch (rule) {
    case HostRule::kEntry:
      return js("entry");
    case HostRule::kWholeText:
      return js("whole_text");
    case HostRule::kDomainController:
      return js("domain_controller");
    case HostRule::kNone:
      break;
  }
  return "null";
}

// trailing_blank returns a null pointer when the text has no such ending, so it must be tested
// before its key is read. The text report prints the same object's name and guess instead.
std::string blank_json(const std::string &text) {
  const TrailingBlank *blank = trailing_blank(text);
  return blank != nullptr ? js(std::string(blank->key)) : "null";
}

std::string resolve_json(const FallbackFacts &f) {
  std::string out = "[";
  // Timings, errors and results are parallel lists: index i means the same lookup in each. The
  // loop ends with the shorter of timings and results, and resolve_errors must have an entry,
  // empty for no error, at each index reached.
  for (size_t i = 0; i < f.resolve_microseconds.size() && i < f.results.size(); ++i) {
    const std::string &error = f.resolve_errors[i];
    // The std::string around the separator is needed because what follows is a literal, and two
    // character pointers cannot be added. In array_of the next operand is already a string.
    out += std::string(i == 0 ? "" : ",") +
           "{\"socket_type\":" + js(socket_type_name(f.results[i].socket_type)) +
           ",\"microseconds\":" + std::to_string(f.resolve_microseconds[i]) +
           ",\"error\":" + (error.empty() ? "null" : js(error)) + "}";
  }
  return out + "]";
}

std::string whole_text_reason_json(WholeTextReason reason) {
  switch (reason) {
    case WholeTextReason::kNoKey:
      return js("no_entry");
    case WholeTextReason::kNoComma:
      return js("no_comma_after_value");
    case WholeTextReason::kNone:
      break;
  }
  return "null";
}

std::string locator_json(const LocatorObject &object) {
  return "{\"path\":" + js(object.path) + ",\"this_plugin\":" + jb(object.this_plugin) + "}";
}

std::string locator_folder_json(const LocatorFolderFacts &folder) {
  // The list is taken to be in the order of asking, so its first object is the one asked first. An
  // empty folder gives null there, as front() must not be called on an empty list.
  return "{\"folder\":" + js(folder.folder) +
         ",\"order\":" + js(folder.by_name ? "by_name" : "folder") +
         ",\"objects\":" + array_of(folder.locators, locator_json) + ",\"asked_first\":" +
         (folder.locators.empty() ? "null" : js(folder.locators.front().path)) + "}";
}

std::string fallback_json(const FallbackFacts &f, bool used) {
  std::string out = "{\"used\":" + jb(used) +
                    ",\"state_dir\":" + js(std::string(cache_layout::kStateDir)) +
                    ",\"state_dir_missing\":" + jb(f.state_dir_missing) +
                    ",\"lowered_realm\":" + js(f.lowered_realm) +
                    ",\"files\":" + array_of(f.files, file_json) + ",\"domain\":";
  // The condition governs the whole object, so without a domain text the key is a plain null. With
  // a text but no comparison made, "matches" is reported as false.
  out += f.domain_text ? "{\"text\":" + js(*f.domain_text) +
                             ",\"matches\":" + jb(f.domain_matches.value_or(false)) +
                             ",\"ends_in\":" + blank_json(*f.domain_text) + "}"
                       : "null";
  out += ",\"host_rule\":" + rule_json(f.rule);
  // All keys about the host depend on a rule having supplied one. With kNone they are absent, and
  // "host_rule":null tells the reader not to expect them.
  if (f.rule != HostRule::kNone) {
    out += ",\"entry_key\":" + js(f.entry_key) + ",\"host\":" + js(f.host) +
           ",\"port\":" + std::to_string(f.port) +
           ",\"whole_text_reason\":" + whole_text_reason_json(f.whole_text_reason) +
           ",\"host_ends_in\":" + blank_json(f.host) +
           ",\"host_is_white_space\":" + jb(is_white_space(f.host)) +
           ",\"resolve\":" + resolve_json(f) +
           ",\"ipv6_addresses\":" + array_of(f.ipv6_addresses, js);
  }
  return out + ",\"results\":" + array_of(f.results, lookup_json) +
         ",\"agrees_with_lookup_from_cache\":" + jb(f.agrees) + "}";
}

// --- the other locate plug-ins, and whose answer the client takes ---

std::string fault_json(ProbeFault fault) {
  switch (fault) {
    case ProbeFault::kCrashed:
      return js("crashed");
    case ProbeFault::kExited:
      return js("exited");
    case ProbeFault::kHung:
      return js("hung");
    case ProbeFault::kNoReport:
      return js("no_report");
    case ProbeFault::kNone:
      break;
  }
  return "null";
}

// loaded is an optional with three states: true, false, and empty when the probe learned nothing
// about loading. Comparing an empty optional with false gives false, so "loaded" and "error" are
// then both null, and minor_version is left out.
std::string other_locator_json(const OtherLocatorFacts &o) {
  std::string out = "{\"path\":" + js(o.path) +
                    ",\"loaded\":" + (o.loaded ? jb(*o.loaded) : "null") +
                    ",\"error\":" + (o.loaded == false ? js(o.load_error) : "null");
  if (o.loaded == true) out += ",\"minor_version\":" + std::to_string(o.minor_version);
  out += ",\"init_result\":" + (o.init_result ? std::to_string(*o.init_result) : "null") +
         ",\"init_result_name\":" + (o.init_result ? js(result_name(*o.init_result)) : "null") +
         ",\"lookups\":" + array_of(o.lookups, lookup_json) + ",\"finished\":" + jb(o.finished) +
         ",\"fault\":" + fault_json(o.fault);
  // The keys below describe how a probe went wrong, so a probe without a fault ends here. Each
  // fault adds stopped_in and at most one detail: a signal, an exit status or a reason. A hang
  // adds no detail.
  if (o.fault == ProbeFault::kNone) return out + "}";
  out += ",\"stopped_in\":" + js(std::string(stopped_step(o).word));
  if (o.fault == ProbeFault::kCrashed) out += ",\"signal\":" + js(signal_name(o.signal));
  if (o.fault == ProbeFault::kExited) out += ",\"exit_status\":" + std::to_string(o.exit_status);
  if (o.fault == ProbeFault::kNoReport) out += ",\"reason\":" + js(o.no_report_reason);
  return out + "}";
}

std::string client_json(const Facts &facts) {
  const Verdict &v = facts.verdict;
  const auto &all = facts.locator_folder.locators;
  // deciding is an index into the folder's list, negative when no plug-in decides. The sign is
  // tested before the cast, and the upper bound before the list is read.
  const bool known = v.deciding >= 0 && static_cast<size_t>(v.deciding) < all.size();
  return "{\"uses\":" + js(std::string(verdict_word(v.uses))) +
         ",\"plugin\":" + (known ? js(all[static_cast<size_t>(v.deciding)].path) : "null") +
         ",\"timeout_seconds\":" + std::to_string(kOtherLocatorSeconds) + "}";
}

std::string strings_json(const std::vector<std::string> &items) {
  return array_of(items, js);
}

std::string krb5_conf_json(const Facts &facts) {
  const Krb5ConfFacts &conf = facts.krb5_conf;
  std::string out = "{\"read\":" + jb(conf.read) +
                    ",\"error\":" + (conf.read ? "null" : js(conf.error)) +
                    ",\"files\":" + strings_json(conf.files) + ",\"realm\":{";
  // Each relation becomes a key of the "realm" object, its values an array even when there is one.
  // The brace opened above is closed in the return statement below.
  for (size_t i = 0; i < conf.relations.size(); ++i) {
    out += (i == 0 ? "" : ",") + js(conf.relations[i].name) + ":" +
           strings_json(conf.relations[i].values);
  }
  std::vector<std::string> shadowed;
  // Relations are shadowed only while the plug-in hands out addresses. Without any, the list stays
  // empty even if the realm has such lines; those still appear under "realm".
  if (facts.found_addresses) {
    for (const ProfileRelation *relation : shadowed_relations(facts))
      shadowed.push_back(relation->name);
  }
  return out + "},\"dns_lookups\":" + jb(conf.dns_lookups) +
         ",\"dns_setting\":" + (conf.dns_setting.empty() ? "null" : js(conf.dns_setting)) +
         ",\"dns_value\":" + (conf.dns_setting.empty() ? "null" : js(conf.dns_value)) +
         ",\"shadowed\":" + strings_json(shadowed) +
         ",\"after_decline\":" + next_json(after_decline(facts)) + "}";
}

std::string heimdal_json(const HeimdalFacts &h) {
  // Without Heimdal the object has this one key, so readers must look at "installed" before any
  // other.
  if (!h.installed) return "{\"installed\":false}";
  const bool read = h.error.empty();
  // If the configuration could not be read, asks_plugin is null, meaning unknown, and not false.
  // default_dir is null in that case too, and also when plugin_dir is set, as the default then
  // plays no part.
  return "{\"installed\":true,\"library\":" + js(h.library) +
         ",\"error\":" + (read ? "null" : js(h.error)) +
         ",\"plugin_dir_set\":" + jb(h.plugin_dir_set) +
         ",\"plugin_dirs\":" + strings_json(h.plugin_dirs) +
         ",\"default_dir\":" + (read && !h.plugin_dir_set ? js(h.default_dir) : "null") +
         ",\"plugin_folder\":" + js(h.plugin_folder) +
         ",\"asks_plugin\":" + (read ? jb(h.asks_plugin) : "null") + "}";
}

}  // namespace

std::string json_report(const Facts &facts) {
  // The report is a single line: js escapes line breaks inside values, and the one real line break
  // is the last character. "agent" is null unless the plug-in loaded, the same condition under
  // which the text report prints the agent step.
  return "{\"format_version\":" + std::to_string(kFormatVersion) + ",\"realm\":" + js(facts.realm) +
         ",\"service\":" + js(facts.service) +
         ",\"realm_has_lower_case\":" + jb(facts.realm_has_lower_case) +
         ",\"plugin\":" + plugin_json(facts.plugin, after_decline(facts)) +
         ",\"fallback\":" + fallback_json(facts.fallback, plugin_asked(facts.plugin)) +
         ",\"locator_folder\":" + locator_folder_json(facts.locator_folder) +
         ",\"agent\":" + (facts.plugin.loaded ? agent_json(facts.agent) : "null") +
         ",\"krb5_conf\":" + krb5_conf_json(facts) + ",\"heimdal\":" + heimdal_json(facts.heimdal) +
         ",\"found_addresses\":" + jb(facts.found_addresses) +
         ",\"slow_resolve\":" + jb(facts.slow_resolve) +
         ",\"slow_resolve_after_microseconds\":" + std::to_string(facts.slow_resolve_microseconds) +
         ",\"other_locators\":" + array_of(facts.others_asked, other_locator_json) +
         ",\"client\":" + client_json(facts) + "}\n";
}

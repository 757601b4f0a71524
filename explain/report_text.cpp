// SPDX-License-Identifier: MIT
#include <stdio.h>

#include <algorithm>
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

// Four spaces put these lines under a lookup or status line, which is indented by two. An empty
// list gives no text, so callers append the result without a test.
std::string address_lines(const std::vector<AddressFact> &addresses) {
  std::string out;
  for (const AddressFact &a : addresses) {
    out += "    " + a.family + " " + a.socket_type + " " + a.address + " port " +
           std::to_string(a.port) + "\n";
  }
  return out;
}

// The count picks the noun: 1 gives "1 address", while 0 and 2 give "0 addresses" and "2
// addresses". The line break is part of the noun's literal, so the address lines can follow
// directly.
std::string lookup_line(const std::string &label, const LookupFact &l) {
  return "  " + label + " " + socket_type_name(l.socket_type) + ": " + result_name(l.result) +
         ", " + std::to_string(l.addresses.size()) +
         (l.addresses.size() == 1 ? " address\n" : " addresses\n") + address_lines(l.addresses);
}

std::string next_line(const NextStep &step) {
  return "    next: " + std::string(step.text) + "\n";
}

// plugin_lines calls this only for a non-zero result, so the step printed is the one the library
// takes without the plug-in. A result of -1 gets an explanation, because it is no failure but the
// plug-in standing aside for the agent's own process.
std::string init_line(krb5_error_code result, const NextStep &declined) {
  std::string out = "  init: " + result_name(result);
  if (result == -1) out += " (this process counts as the agent itself: the plug-in stays out)";
  return out + "\n" + next_line(next_without_plugin(declined));
}

// There are three ways out: not loadable, set-up refused, and lookups made. Each of the first two
// ends with one step for the whole plug-in; the third prints a step after each lookup, as the
// answers may differ.
std::string plugin_lines(const PluginFacts &p, const NextStep &declined) {
  std::string out = "plug-in " + escaped(p.path) + "\n";
  if (!p.agent_library.empty()) {
    out += "  agent library " + escaped(p.agent_library) + " loaded first\n";
  }
  if (!p.loaded) {
    out += "  not loadable: " + escaped(p.load_error) + "\n";
    // This explanation and the next are tested apart, so either, both or neither can follow the
    // loader's message. ZEL_AGENT_LIBDIR has to be a string literal, since it is joined to its
    // neighbours before compilation proper.
    if (!p.agent_library_machine.empty()) {
      out += "  the agent's client library " ZEL_AGENT_LIBDIR "/libquor.so.0 is built for " +
             p.agent_library_machine + ", not for this machine (" + p.this_machine +
             "), so the loader passes it over: install the agent's package for this machine, "
             "and give each architecture's plug-in its own architecture's library on that "
             "architecture's loader path\n";
    }
    if (p.agent_library_missing) {
      out += "  the agent's client library libquor.so.0 is not in " ZEL_AGENT_LIBDIR
             ", where the plug-in looks for it; the agent's package provides it: install or "
             "repair the agent\n";
    }
    return out + next_line(next_without_plugin(declined));
  }
  out += "  loaded; service_locator minor_version " + std::to_string(p.minor_version) + "\n";
  // A missing init_result passes this test and goes on to the lookups, as does 0. plugin_json
  // draws the same line with left_out, and the two must change together.
  if (p.init_result && *p.init_result != 0) return out + init_line(*p.init_result, declined);
  for (const LookupFact &l : p.lookups)
    out += lookup_line("lookup", l) + next_line(next_after_lookup(l, declined));
  return out;
}

// What the plug-in does with the agent's status.
std::string agent_status_line(const AgentLookupFact &l) {
  std::string out = "  " + socket_type_name(l.socket_type) + ": ";
  // This comes first because status holds no answer from the agent when it was not asked.
  if (!l.agent_asked) return out + "the agent is not asked: no session\n";
  out += "agent status " + std::to_string(l.status) + " (" +
         std::string(agent_status_meaning(l.status)) + ")";
  // The order of these tests carries the meaning. Once declining and the cache files are ruled
  // out, the answer is the agent's own, and its list is printed. An empty list still counts as an
  // answer, so the text says that nothing is handed out rather than that the cache files are
  // asked.
  if (l.source == AnswerSource::kAgentDeclined) {
    return out + ": the plug-in declines without reading the cache files\n";
  }
  if (l.source == AnswerSource::kCacheFiles) return out + ": the plug-in asks the cache files\n";
  if (l.agent_addresses.empty()) return out + ", an empty list: the plug-in hands out nothing\n";
  return out + ", " + std::to_string(l.agent_addresses.size()) +
         (l.agent_addresses.size() == 1 ? " address\n" : " addresses\n") +
         address_lines(l.agent_addresses);
}

// Each early return stands for a stage that kept the later ones from running: no watching means no
// library line, and a process that counts as the agent has neither session nor lookups to show.
std::string agent_lines(const AgentFacts &a) {
  std::string out = "agent step, watched in the plug-in's own code\n";
  if (!a.watched) return out + "  not watched: " + escaped(a.bind_error) + "\n";
  out += "  agent library " + escaped(a.library) + "\n";
  if (a.init_result && *a.init_result == -1) {
    return out + "  this process counts as the agent itself: set-up declines, no lookup runs\n";
  }
  out += a.session_opened ? "  session opened\n"
                          : "  no session opened: every lookup goes to the cache files\n";
  for (const AgentLookupFact &l : a.lookups) out += agent_status_line(l);
  // The watched lookups are a second run beside those of the loaded plug-in. When the two differ,
  // the lines above may not explain the plug-in's real answers, hence the warning.
  if (!a.agrees_with_plugin) {
    out +=
        "  warning: the watched lookups did not answer as the loaded plug-in did: the agent or "
        "the files changed in between, or the installed plug-in is another version than this "
        "command's\n";
  }
  return out;
}

// Where each lookup's answer came from, as the walk told it.
std::string source_lines(const AgentFacts &a) {
  // text_report appends this without a condition; it stays empty when no lookup was watched, for
  // example because the plug-in did not load.
  std::string out;
  for (const AgentLookupFact &l : a.lookups) {
    out += "source " + socket_type_name(l.socket_type) + ": " +
           std::string(source_step(l.source).text);
    // The cache files can be the source in two ways, after an agent's answer or without a session,
    // and the bracket says which. With status 2 it reads "(agent status 2)"; if the agent was not
    // asked, "(no session)". Other sources print the status as it is.
    if (l.source == AnswerSource::kCacheFiles) {
      out += l.agent_asked ? " (agent status " + std::to_string(l.status) + ")" : " (no session)";
    } else {
      out += " (status " + std::to_string(l.status) + ")";
    }
    out += "\n";
  }
  return out;
}

std::string file_line(size_t number, const FileFact &f) {
  std::string out = "  " + std::to_string(number) + ". " + escaped(f.path) + ": ";
  // A skipped file was not opened, so this test precedes those on read and status, whose values
  // would say nothing about it.
  if (f.skipped) return out + "not tried: " + escaped(f.reason) + "\n";
  if (f.read) return out + "read (" + std::to_string(f.length) + " bytes)\n";
  // A file that passed the open has a reason of its own, not a status.
  if (f.status == SAFE_OK) return out + "not read: " + escaped(f.reason) + "\n";
  return out + "not read: " + safe_status_name(f.status) + ": " + escaped(f.reason) + "\n";
}

// The usual slip behind a whole-file text that names nothing.
std::string blank_hint(const char *what, const std::string &text) {
  // White space alone is tested before the trailing blank, because such a text also ends in a
  // blank, and advice to trim the end would not give it a name. A text with neither slip yields an
  // empty string.
  if (is_white_space(text)) {
    return "  the file holds only white space, so it names no host: write the host name into "
           "it, with printf '%s' rather than echo\n";
  }
  const TrailingBlank *blank = trailing_blank(text);
  if (blank == nullptr) return "";
  return "  hint: the " + std::string(what) + " ends in " + std::string(blank->name) + " (" +
         std::string(blank->guess) + "); write the file with printf '%s' instead\n";
}

// The same slip inside an entry, where the comma comes after the blank.
std::string entry_blank_hint(const std::string &key, const std::string &value) {
  // This needs advice of its own: in an entry the value ends at the comma, so a blank before that
  // comma belongs to the value however the file's last line was written.
  const TrailingBlank *blank = trailing_blank(value);
  if (blank == nullptr) return "";
  return "  hint: the " + quoted(key) + " entry's value ends in " + std::string(blank->name) +
         " (" + std::string(blank->guess) + "); put the comma right after the host name\n";
}

// The where argument starts with " port" and ends in a line break, so it completes the sentence
// and any hint begins a new line. The caller adds blank_hint after the result.
std::string whole_text_line(const FallbackFacts &f, const std::string &where) {
  const std::string start = "  host " + quoted(f.host) + ", the whole text";
  if (f.whole_text_reason == WholeTextReason::kNoComma) {
    // The sample is the key with "host," joined straight on, so any separator between key and
    // value must already be part of entry_key.
    return start + ": the " + quoted(f.entry_key) +
           " entry has no comma after its value, so it does not count," + where +
           "  hint: end the entry's value with a comma, as in " + quoted(f.entry_key + "host,") +
           "\n";
  }
  return start + " (no " + quoted(f.entry_key) + " entry in the file)," + where;
}

// The rule decides both the wording and the hint: a host from an entry gets the comma advice, one
// from a whole file the printf advice. Without a rule the port is not mentioned, as it belongs to
// a host.
std::string host_line(const FallbackFacts &f) {
  const std::string where = " port " + std::to_string(f.port) + "\n";
  switch (f.rule) {
    case HostRule::kEntry:
      return "  host " + quoted(f.host) + " from the " + quoted(f.entry_key) + " entry," + where +
             entry_blank_hint(f.entry_key, f.host);
    case HostRule::kWholeText:
      return whole_text_line(f, where) + blank_hint("host", f.host);
    case HostRule::kDomainController:
      return "  host " + quoted(f.host) + " from the domain-controller file," + where +
             blank_hint("host", f.host);
    case HostRule::kNone:
      break;
  }
  return "  no host: the cache files have nothing for this realm\n";
}

std::string milliseconds(long microseconds) {
  char text[32];
  // The padding to three digits keeps the fraction right: 1005 microseconds give 1 and 5, printed
  // as 1.005 ms, where an unpadded 5 would read as 1.5. Likewise 250 gives 0.250 ms.
  snprintf(text, sizeof text, "%ld.%03ld ms", microseconds / 1000, microseconds % 1000);
  return text;
}

std::string resolve_lines(const Facts &facts) {
  const FallbackFacts &f = facts.fallback;
  // No timings means that no host was resolved, so the whole block, the warning about slowness
  // included, is left out.
  if (f.resolve_microseconds.empty()) return "";
  std::string out = "  resolving " + quoted(f.host) + " took";
  for (size_t i = 0; i < f.resolve_microseconds.size() && i < f.results.size(); ++i) {
    out += std::string(i == 0 ? " " : ", ") + milliseconds(f.resolve_microseconds[i]) + " for " +
           socket_type_name(f.results[i].socket_type);
  }
  out += "\n";
  // Remembers the last error printed, so that lookups for different socket types failing alike
  // give one line. Only neighbours are compared: errors E, E print once, but E, F, E print three
  // times.
  std::string said;
  for (const std::string &error : f.resolve_errors) {
    if (error.empty() || error == said) continue;
    said = error;
    // A host with IPv6 addresses alone does exist, so saying that it does not resolve would send
    // the reader to the wrong cure. This case therefore comes before the general message and skips
    // it.
    if (!f.ipv6_addresses.empty()) {
      out += "  " + quoted(f.host) + " has IPv6 addresses only (" +
             escaped(f.ipv6_addresses.front()) + (f.ipv6_addresses.size() > 1 ? " and more" : "") +
             "), and the plug-in hands out IPv4 addresses only: give the host an IPv4 address, "
             "or name a host that has one\n";
      continue;
    }
    // A host of nothing but white space cannot be cured through DNS. For whole-file hosts
    // blank_hint has already told the reader to write a name into the file, and host_line runs
    // before this function.
    if (is_white_space(f.host)) continue;
    out += "  " + quoted(f.host) + " does not resolve: " + escaped(error) +
           "; correct the name in the file, or make it resolve (/etc/hosts, DNS)\n";
  }
  if (facts.slow_resolve) {
    out += "  warning: resolving took longer than " +
           milliseconds(facts.slow_resolve_microseconds) +
           ": an unreachable name server in /etc/resolv.conf stalls every Kerberos lookup\n";
  }
  return out;
}

std::string fallback_lines(const Facts &facts) {
  const FallbackFacts &f = facts.fallback;
  // The block is printed even when the library skips the plug-in, as it shows what the files would
  // give; the heading must then say that this answer is not in use.
  std::string out =
      plugin_asked(facts.plugin)
          ? "cache-file fallback (asked when the agent has no session or no answer)\n"
          : "cache-file fallback (not used at all: the Kerberos library skips the plug-in; "
            "this is what it would answer once the plug-in loads)\n";
  out += "  realm lowered: " + quoted(f.lowered_realm) + "\n";
  // With the folder gone each file would fail for the same reason, so one line replaces the list.
  // Otherwise the files are numbered from 1 in the order of the list.
  if (f.state_dir_missing) {
    out += "  the agent's state folder " + std::string(cache_layout::kStateDir) +
           " does not exist, so there are no cache files: is the agent installed, and has it "
           "run?\n";
  } else {
    for (size_t i = 0; i < f.files.size(); ++i) out += file_line(i + 1, f.files[i]);
  }
  // Both optionals must be set: a domain text that was not compared gets no line here, whereas the
  // JSON report shows it with "matches":false.
  if (f.domain_text && f.domain_matches) {
    out += "  domain " + quoted(*f.domain_text) +
           (*f.domain_matches ? " matches" : " does not match") +
           " the lowered realm (compared ignoring case)\n" + blank_hint("domain", *f.domain_text);
  }
  out += host_line(f) + resolve_lines(facts);
  for (const LookupFact &l : f.results) out += lookup_line("lookup_from_cache", l);
  // The lookup was made twice, and a difference means that the lines above may describe files
  // which have changed since.
  if (!f.agrees) {
    out += "  warning: the cache files changed between the two lookups; run the command again\n";
  }
  return out;
}

// Shown only when another object beside this plug-in could answer first.
std::string locator_folder_lines(const LocatorFolderFacts &folder) {
  const auto &all = folder.locators;
  // A folder holding just this plug-in leaves nothing to compare, so nothing is printed. A single
  // object that is not this plug-in is still shown, because it means that ours is not there.
  if (all.empty() || (all.size() == 1 && all.front().this_plugin)) return "";
  std::string out = "locate plug-ins in " + escaped(folder.folder) +
                    ": the Kerberos library asks every object there " +
                    (folder.by_name ? "in the byte order of their file names"
                                    : "in the folder's own order (not sorted by name)") +
                    ", and the first that answers wins\n";
  bool ours_listed = false;
  for (size_t i = 0; i < all.size(); ++i) {
    out += "  " + std::to_string(i + 1) + ". " + escaped(all[i].path) +
           (all[i].this_plugin ? " (this plug-in)\n" : "\n");
    ours_listed = ours_listed || all[i].this_plugin;
  }
  // Being first implies being listed, so the check on ours_listed below is needed only when
  // another object leads.
  if (all.front().this_plugin) return out + "  asked first: this plug-in\n";
  out += "  asked first: " + escaped(all.front().path) +
         ", another plug-in: whenever it answers, this plug-in is not asked\n";
  if (!ours_listed) out += "  this plug-in is not in the folder\n";
  return out;
}

// --- the other locate plug-ins, and whose answer the client takes ---

std::string fault_line(const OtherLocatorFacts &o) {
  // The step is looked up before the fault is tested, so stopped_step must also accept a probe
  // that ended without one. other_locator_json calls it only after a fault.
  const std::string where = std::string(stopped_step(o).text);
  switch (o.fault) {
    case ProbeFault::kCrashed:
      return "  crashed " + where + ": " + signal_name(o.signal) + "\n";
    case ProbeFault::kExited:
      return "  ended the process " + where + ", exit status " + std::to_string(o.exit_status) +
             "\n";
    case ProbeFault::kHung:
      return "  hung " + where + ": killed after " + std::to_string(kOtherLocatorSeconds) + " s\n";
    case ProbeFault::kNoReport:
      return "  no usable report: " + escaped(o.no_report_reason) + "\n";
    case ProbeFault::kNone:
      break;
  }
  return "";
}

std::string other_locator_lines(const OtherLocatorFacts &o) {
  std::string out = "other plug-in " + escaped(o.path) + ", asked in a child process\n";
  if (o.loaded == false) return out + "  not loadable: " + escaped(o.load_error) + "\n";
  // This tests whether the optional holds a value, not the value itself. A false one has returned
  // just above, so a value here means true; an empty one prints no line about loading, and
  // fault_line tells where the probe stopped.
  if (o.loaded)
    out += "  loaded; service_locator minor_version " + std::to_string(o.minor_version) + "\n";
  if (o.init_result) out += "  init: " + result_name(*o.init_result) + "\n";
  for (const LookupFact &l : o.lookups) out += lookup_line("lookup", l);
  return out + fault_line(o);
}

// The plug-in's own lines say what follows its answers; they do not hold
// when the library takes another plug-in's.
bool another_decides(const Facts &facts) {
  const Verdict &v = facts.verdict;
  const auto &all = facts.locator_folder.locators;
  // A negative index means that no plug-in decides, which gives false here. The bounds are tested
  // before the list is read, the same guard as in client_line and client_json.
  return v.deciding >= 0 && static_cast<size_t>(v.deciding) < all.size() &&
         !all[static_cast<size_t>(v.deciding)].this_plugin;
}

std::string client_line(const Facts &facts) {
  const Verdict &v = facts.verdict;
  const auto &all = facts.locator_folder.locators;
  std::string out = "client: ";
  if (v.deciding >= 0 && static_cast<size_t>(v.deciding) < all.size()) {
    const LocatorObject &decider = all[static_cast<size_t>(v.deciding)];
    out += "decided by " + escaped(decider.path) + (decider.this_plugin ? " (this plug-in)" : "") +
           ": ";
  }
  // The verdict is worded even when no plug-in decides; only the "decided by" part needs a valid
  // index.
  out += std::string(verdict_text(v.uses));
  const bool listed =
      std::any_of(all.begin(), all.end(), [](const LocatorObject &o) { return o.this_plugin; });
  // Being absent from the folder is told apart from being outvoted: such a plug-in is not asked,
  // whatever the others answer.
  if (!listed) {
    out += "; this plug-in is not in " + escaped(facts.locator_folder.folder) +
           ", so the library never asks it";
  }
  // The verdict is MIT's library's; on the same host Heimdal's clients may
  // not look in the folder at all.
  const HeimdalFacts &heimdal = facts.heimdal;
  // All three conditions are needed. asks_plugin means nothing unless Heimdal is installed and its
  // configuration was read, so without the error test an unreadable configuration would be
  // reported as a refusal to ask.
  if (heimdal.installed && heimdal.error.empty() && !heimdal.asks_plugin) {
    out +=
        "; that is for MIT's clients: Heimdal's never ask this plug-in, as its plugin_dir "
        "leaves the folder out";
  }
  return out + "\n";
}

std::string joined(const std::vector<std::string> &items) {
  std::string out;
  for (const std::string &item : items) out += (out.empty() ? "" : ", ") + escaped(item);
  return out;
}

std::string dns_line(const Krb5ConfFacts &conf) {
  std::string out = std::string("  DNS look-ups: ") + (conf.dns_lookups ? "on" : "off");
  // An empty dns_setting says that neither option was found, so on or off is the default.
  // Otherwise the option that decided is named with its value as written.
  if (conf.dns_setting.empty())
    return out + " (the default: neither dns_lookup_kdc nor dns_fallback is set)\n";
  return out + " (" + conf.dns_setting + " = " + escaped(conf.dns_value) + ")\n";
}

// The realm's lines for the service asked, and what the plug-in's answer
// hides of them.
std::string krb5_conf_lines(const Facts &facts) {
  const Krb5ConfFacts &conf = facts.krb5_conf;
  std::string out = "krb5.conf, as the Kerberos library reads it (" +
                    (conf.files.empty() ? std::string("its default file")
                                        : "KRB5_CONFIG: " + joined(conf.files)) +
                    ")\n";
  if (!conf.read) return out + "  not readable: " + escaped(conf.error) + "\n";
  // The list is fetched whether or not the plug-in found addresses, since it also serves to show
  // the realm's lines. They are called shadowed only further down, under found_addresses.
  const std::vector<const ProfileRelation *> shadowed = shadowed_relations(facts);
  for (const ProfileRelation *relation : shadowed) {
    for (const std::string &value : relation->values)
      out +=
          "  realm " + quoted(facts.realm) + ": " + relation->name + " = " + escaped(value) + "\n";
  }
  if (shadowed.empty())
    out += "  no lines for the realm that name its " + facts.service + " servers\n";
  out += dns_line(conf);
  if (facts.found_addresses) {
    if (!shadowed.empty()) {
      std::string names;
      for (const ProfileRelation *relation : shadowed)
        names += (names.empty() ? "" : " and ") + relation->name;
      // The wording follows what is really hidden. With two relations and DNS on it reads "neither
      // these A and B lines nor DNS"; with DNS off, DNS is not mentioned, as it would not have
      // been asked anyway.
      out += "  shadowed: while the plug-in answers, the Kerberos library uses " +
             (conf.dns_lookups ? "neither these " + names + " lines nor DNS"
                               : "none of these " + names + " lines") +
             ", even when none of the plug-in's addresses answers\n";
    } else if (conf.dns_lookups) {
      // The realm has no lines to hide here, but DNS would have been asked, so it is the one thing
      // shadowed. With DNS off as well, nothing is hidden and nothing is printed.
      out += "  shadowed: while the plug-in answers, the Kerberos library does not ask DNS\n";
    }
  }
  return out;
}

std::string heimdal_lines(const HeimdalFacts &h) {
  if (!h.installed) return "";
  std::string out = "Heimdal's Kerberos library " +
                    escaped(h.library.empty() ? std::string("libkrb5.so.26") : h.library) +
                    " is installed too\n";
  // Without a readable configuration the folders and asks_plugin are not known, so the lines about
  // them must not be printed.
  if (!h.error.empty())
    return out + "  its configuration could not be read: " + escaped(h.error) + "\n";
  // A plugin_dir setting replaces the default folder rather than adding to it, so one or the other
  // is shown. The lines after this say "that" and "none of that" and rely on it standing just
  // before them.
  if (h.plugin_dir_set) {
    out += "  plugin_dir: " + joined(h.plugin_dirs) + "\n";
  } else {
    out += "  no plugin_dir in its configuration: it then looks in " + escaped(h.default_dir) +
           " only\n";
  }
  if (h.asks_plugin) {
    return out + "  that is the folder of the plug-in, " + escaped(h.plugin_folder) +
           ": Heimdal's clients ask it, and for a KDC they try the realm's kdc lines after its "
           "addresses\n";
  }
  return out + "  none of that is the folder of the plug-in, " + escaped(h.plugin_folder) +
         ": Heimdal's clients never ask it; add \"plugin_dir = " + escaped(h.plugin_folder) +
         "\" to [libdefaults] for them\n";
}

}  // namespace

// The blocks go from the plug-in through the agent and the cache files to the other plug-ins and
// the configuration, and end with the outcome. The note near the top points to "client:" at the
// end, so client_line must stay last.
std::string text_report(const Facts &facts) {
  std::string out = "realm " + quoted(facts.realm) + ", service " + facts.service + "\n";
  if (facts.realm_has_lower_case) {
    out +=
        "  note: realms are case-sensitive, and the Kerberos library asks for the realm as "
        "written; a realm is almost always named in upper case\n";
  }
  // This warning comes early because the "next" lines of the plug-in block describe what follows
  // its own answers, which does not hold when another plug-in's answer is taken.
  if (another_decides(facts)) {
    out +=
        "  note: another locate plug-in decides what the client does, not this one; see "
        "\"client:\" at the end\n";
  }
  out += plugin_lines(facts.plugin, after_decline(facts));
  if (facts.plugin.loaded) out += agent_lines(facts.agent);
  out += fallback_lines(facts);
  out += locator_folder_lines(facts.locator_folder);
  for (const OtherLocatorFacts &other : facts.others_asked) out += other_locator_lines(other);
  out += krb5_conf_lines(facts) + heimdal_lines(facts.heimdal);
  // The order of the branches matters: addresses that the client does not use are a special case
  // of addresses found, so that test comes first. Among the cases without an address, a plug-in
  // that the library skipped is told apart from one that was asked and had nothing.
  if (facts.found_addresses && facts.verdict.uses != ClientUses::kThisPlugin) {
    out += "result: the plug-in handed out addresses, which the client does not use\n";
  } else if (facts.found_addresses) {
    out += "result: the plug-in handed out addresses\n";
  } else if (!plugin_asked(facts.plugin)) {
    out +=
        "result: the plug-in handed out no address: the Kerberos library skips it, so "
        "neither the agent nor the cache files are used\n";
  } else {
    out += "result: the plug-in handed out no address\n";
  }
  return out + source_lines(facts.agent) + client_line(facts);
}

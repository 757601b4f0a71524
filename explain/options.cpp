// SPDX-License-Identifier: MIT
#include "explain/options.h"

#include <getopt.h>
#include <stdlib.h>

#include "cachefiles/layout.h"
#include "explain/report.h"
#include "support/services.h"

namespace {

// Only --help has a short form; the codes of the others are no letters.
constexpr int kHelp = 'h';
constexpr int kPlugin = 256;
constexpr int kAgentLib = 257;
constexpr int kJson = 258;
constexpr int kVersion = 259;

constexpr struct option kLongOptions[] = {
    {"plugin", required_argument, nullptr, kPlugin},
    {"agent-lib", required_argument, nullptr, kAgentLib},
    {"json", no_argument, nullptr, kJson},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// An unreachable name server stalls each lookup for seconds; a host from
// /etc/hosts resolves in well under a millisecond.
constexpr long kSlowResolveMilliseconds = 1000;

// Only this command reads it, so that a test can see the warning without a
// stalling name server.
constexpr char kSlowResolveVariable[] = "ZEL_EXPLAIN_SLOW_RESOLVE_MS";

// The threshold in microseconds: the variable when it holds a whole number
// of milliseconds, else the default.
long slow_resolve_microseconds() {
  const char *text = getenv(kSlowResolveVariable);
  if (text == nullptr || *text == '\0') return kSlowResolveMilliseconds * 1000;
  char *end = nullptr;
  const long milliseconds = strtol(text, &end, 10);
  if (*end != '\0' || milliseconds < 0 || milliseconds > 3600L * 1000) {
    return kSlowResolveMilliseconds * 1000;
  }
  return milliseconds * 1000;
}

// The word getopt stopped at: the option itself, not its missing value.
std::string offending_word(char **argv) {
  return escaped(argv[optind - 1]);
}

// An unknown letter inside a bundle ("-xq") leaves optind on the bundle, so
// the word before it would be blamed: name the letter itself. A long option
// getopt does not know leaves optopt at 0.
std::string unknown_option(char **argv) {
  if (optopt != 0) return "-" + escaped(std::string(1, static_cast<char>(optopt)));
  return offending_word(argv);
}

// dlopen takes a name without a slash as a library to search for on the
// loader's path, where a decoy of the same name may wait: the plug-in given
// is a file, so a bare name is one in the current folder.
std::string plugin_path(const char *given) {
  const std::string path = given;
  return path.find('/') == std::string::npos ? "./" + path : path;
}

// The names of the service table, in its order: "a|b|c", or "a, b or c".
std::string service_names(const char *between, const char *before_last) {
  std::string names;
  for (size_t i = 0; i < services::kServices.size(); ++i) {
    if (i > 0) names += i + 1 == services::kServices.size() ? before_last : between;
    names += services::kServices[i].name;
  }
  return names;
}

}  // namespace

bool parse_options(int argc, char **argv, Options &options, std::string &error) {
  options = Options{};
  options.plugin_path = ZEL_DEFAULT_PLUGIN_PATH;
  options.service = find_service("kdc");
  options.slow_resolve_microseconds = slow_resolve_microseconds();
  opterr = 0;
  optind = 1;
  int code = 0;
  // Options may come before and after the operands; "--" ends them.
  while ((code = getopt_long(argc, argv, ":h", kLongOptions, nullptr)) != -1) {
    switch (code) {
      case kPlugin:
        options.plugin_path = plugin_path(optarg);
        break;
      case kAgentLib:
        options.agent_lib_dir = optarg;
        break;
      case kJson:
        options.json = true;
        break;
      case kHelp:
        options.help = true;
        return true;
      case kVersion:
        options.version = true;
        return true;
      case ':':
        error = "option " + offending_word(argv) + " needs a value";
        return false;
      default:
        error = "unknown option " + unknown_option(argv);
        return false;
    }
  }
  const int operands = argc - optind;
  if (operands < 1 || operands > 2) {
    error = "expected a realm and at most one service";
    return false;
  }
  options.realm = argv[optind];
  if (options.realm.empty()) {
    error = "the realm is empty";
    return false;
  }
  if (operands == 2) {
    options.service = find_service(argv[optind + 1]);
    if (options.service == nullptr) {
      error = "unknown service " + quoted(argv[optind + 1]) + "; expected " +
              service_names(", ", " or ");
      return false;
    }
  }
  return true;
}

std::string usage_text(const char *program) {
  return "usage: " + escaped(program) + " [--plugin PATH] [--agent-lib DIR] [--json] REALM [" +
         service_names("|", "|") +
         "]\n"
         "\n"
         "Shows what the zel_srv_locator Kerberos plug-in answers for one service of\n"
         "REALM (kdc when none is given), and why: it loads the plug-in as the\n"
         "Kerberos library does, runs a datagram and a stream lookup,\n"
         "and walks the cache-file fallback in " +
         std::string(cache_layout::kStateDir) +
         " file by file.\n"
         "Nothing is changed.\n"
         "\n"
         "  --plugin PATH    load PATH instead of " ZEL_DEFAULT_PLUGIN_PATH
         "\n"
         "  --agent-lib DIR  load DIR/libquor.so.0 first, for a plug-in from a build\n"
         "                   tree on a host without the agent\n"
         "  --json           print the same facts as one JSON object\n"
         "  -h, --help       print this text\n"
         "  --version        print the version\n"
         "\n"
         "Exit status: 0 the plug-in handed out addresses, 1 it declined, failed\n"
         "or could not be loaded, 2 bad usage, 3 the report could not be written.\n";
}

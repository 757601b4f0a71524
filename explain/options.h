// SPDX-License-Identifier: MIT
// The explain command's command line.
#ifndef EXPLAIN_OPTIONS_H
#define EXPLAIN_OPTIONS_H

#include <string>

#include "explain/services.h"

struct Options {
  std::string realm;
  const services::ServiceRow *service = nullptr;
  std::string plugin_path;
  std::string agent_lib_dir;  // empty: the plug-in finds libquor.so.0 itself
  bool json = false;
  bool help = false;
  bool version = false;
  // Resolving a host for longer than this earns a warning.
  long slow_resolve_microseconds = 0;
};

// Fills options from argv and the environment; on bad usage returns false
// with why in error.
bool parse_options(int argc, char **argv, Options &options, std::string &error);

// The --help text.
std::string usage_text(const char *program);

#endif  // EXPLAIN_OPTIONS_H

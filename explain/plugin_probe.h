// SPDX-License-Identifier: MIT
// Runs the installed plug-in the way the Kerberos library runs it, from
// outside every other process, and records what it answers.
#ifndef EXPLAIN_PLUGIN_PROBE_H
#define EXPLAIN_PLUGIN_PROBE_H

#include <krb5/locate_plugin.h>
#include <sys/socket.h>

#include <string>

#include "explain/facts.h"

// The socket types the Kerberos library asks for, in its order.
inline constexpr int kProbedSocketTypes[] = {SOCK_DGRAM, SOCK_STREAM};

// dlopen of path, dlsym("service_locator"), then init, lookup and fini once
// per socket type; every address the callback receives is kept. A non-empty
// agent_lib_dir has its libquor.so.0 loaded first, which then stands for the
// one the plug-in would find in its own run path.
PluginFacts probe_plugin(const std::string &path, const std::string &agent_lib_dir,
                         enum locate_service_type service_type, const std::string &realm);

#endif  // EXPLAIN_PLUGIN_PROBE_H

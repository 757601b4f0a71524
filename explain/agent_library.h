// SPDX-License-Identifier: MIT
// The agent's client library bound at run time, for the plug-in's own code
// that this command links: the command must run, and say why, on a host
// where the library is missing, so it cannot need it at load time.
#ifndef EXPLAIN_AGENT_LIBRARY_H
#define EXPLAIN_AGENT_LIBRARY_H

#include <string>

// Loads the library at path and binds the four calls of agent_client.h to
// it; false with the loader's message in error when it cannot. Until it
// succeeds, the linked plug-in code must not run.
bool bind_agent_library(const std::string &path, std::string &error);

// Unloads it again; the linked plug-in code must not run after this.
void unbind_agent_library();

#endif  // EXPLAIN_AGENT_LIBRARY_H

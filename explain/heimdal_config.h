// SPDX-License-Identifier: MIT
// Whether the other Kerberos library, Heimdal's, asks the plug-in at all:
// it loads plug-ins only from the folders its own configuration's
// plugin_dir names, read here through its own library in a child process,
// so that its symbols never meet those of the library this command links.
#ifndef EXPLAIN_HEIMDAL_CONFIG_H
#define EXPLAIN_HEIMDAL_CONFIG_H

#include <string>
#include <string_view>
#include <vector>

#include "explain/facts.h"

// Its library's soname on Debian.
inline constexpr std::string_view kHeimdalLibrary = "libkrb5.so.26";

// Where it looks without plugin_dir, after the folder of its own library
// (measured: "<that folder>/../lib/plugin/krb5" is the only folder opened).
inline constexpr std::string_view kHeimdalDefaultFromLibraryFolder = "/../lib/plugin/krb5";

HeimdalFacts probe_heimdal(const std::string &plugin_path);

// Whether one of the folders is the plug-in's folder (the same file, however
// written); a folder that does not exist is not.
bool names_folder(const std::vector<std::string> &folders, const std::string &plugin_folder);

#endif  // EXPLAIN_HEIMDAL_CONFIG_H

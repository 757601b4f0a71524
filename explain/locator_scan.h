// SPDX-License-Identifier: MIT
// The other locate plug-ins beside this one in the Kerberos library's
// plug-in folder: it loads every object there and asks them in the order the
// folder lists them, so the first that answers decides.
#ifndef EXPLAIN_LOCATOR_SCAN_H
#define EXPLAIN_LOCATOR_SCAN_H

#include <string>

#include "explain/facts.h"

// Every object in folder that defines service_locator, in the folder's
// order; the one that is plugin_path's file is marked as this plug-in.
LocatorFolderFacts scan_locator_folder(const std::string &folder, const std::string &plugin_path);

// Whether the ELF object in bytes, of this process's class, defines the
// symbol service_locator; pure, so that any bytes may be fed to it.
bool elf_defines_service_locator(const unsigned char *bytes, size_t size);

#endif  // EXPLAIN_LOCATOR_SCAN_H

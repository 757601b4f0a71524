// SPDX-License-Identifier: MIT
// Names an administrator can look up: Kerberos result codes, socket types,
// address families and verified-open statuses, each by the constant's name.
#ifndef EXPLAIN_NAMES_H
#define EXPLAIN_NAMES_H

#include <krb5/krb5.h>

#include <string>

// The constant's name, or the decimal value when the code has no name here.
std::string result_name(krb5_error_code code);

std::string socket_type_name(int socket_type);

std::string family_name(int family);

// SIGSEGV and the like, or "signal N" for a number without a name.
std::string signal_name(int signal);

// SAFE_... name of a SafeFileStatus value.
std::string safe_status_name(int status);

// One line on what the status means for a cache file, without details.
std::string safe_status_reason(int status);

#endif  // EXPLAIN_NAMES_H

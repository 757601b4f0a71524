// SPDX-License-Identifier: MIT
// The realm's krb5.conf lines that decide where the Kerberos library looks
// besides the plug-in, read through the library's own profile interface, so
// that KRB5_CONFIG, included files and the library's syntax all count as
// they do for its clients.
#ifndef EXPLAIN_KRB5_SETTINGS_H
#define EXPLAIN_KRB5_SETTINGS_H

#include <string>

#include "explain/facts.h"

Krb5ConfFacts read_krb5_conf(const std::string &realm);

#endif  // EXPLAIN_KRB5_SETTINGS_H

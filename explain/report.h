// SPDX-License-Identifier: MIT
// The two ways the explain command prints its facts.
#ifndef EXPLAIN_REPORT_H
#define EXPLAIN_REPORT_H

#include <string>

#include "explain/facts.h"

// For a person: one fact a line, in the order the plug-in works.
std::string text_report(const Facts &facts);

// For scripts: the same facts as one JSON object.
std::string json_report(const Facts &facts);

// Text made safe for a terminal: printable ASCII stays, a backslash and a
// double quote get a backslash, newline, carriage return and tab become
// \n, \r and \t, and every other byte becomes \xNN.
std::string escaped(const std::string &text);

// escaped(text) between double quotes, for texts read from cache files.
std::string quoted(const std::string &text);

#endif  // EXPLAIN_REPORT_H

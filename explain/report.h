// The two ways the explain command prints its facts.
#ifndef EXPLAIN_REPORT_H
#define EXPLAIN_REPORT_H

#include <string>

#include "explain/facts.h"

// For a person: one fact a line, in the order the plug-in works.
std::string text_report(const Facts &facts);

// For scripts: the same facts as one JSON object.
std::string json_report(const Facts &facts);

// A text from a cache file made visible: quotes around it, and newlines,
// tabs and other control bytes written as C escapes.
std::string quoted(const std::string &text);

#endif  // EXPLAIN_REPORT_H

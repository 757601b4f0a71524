// SPDX-License-Identifier: MIT
#include <stdio.h>

#include "explain/report.h"

// Every fact may hold bytes from a cache file, a path or the command line:
// none may reach the terminal as a control sequence, and a trailing newline
// in a cache file, a usual reason for a host that does not resolve, must
// show.
std::string escaped(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          char escape[8];
          snprintf(escape, sizeof escape, "\\x%02x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string quoted(const std::string &text) {
  return "\"" + escaped(text) + "\"";
}

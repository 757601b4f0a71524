// SPDX-License-Identifier: MIT
// A port in decimal, as "%d" writes it: the resolver's service argument is
// each service's port text (support/services.h), checked against it here at
// compile time.
// Written here rather than with std::to_chars, whose digit table the
// library's headers give default visibility: it would be exported from the
// plug-in beside service_locator.
#ifndef CACHEFILES_PORT_TEXT_H
#define CACHEFILES_PORT_TEXT_H

#include <stdint.h>

#include <array>

// The resolver's service text has always had 100 bytes; a port needs at
// most the sign, ten digits and the terminator, written at the end.
using PortText = std::array<char, 100>;
static_assert(sizeof(PortText) >= 12);

// Writes port into the end of text and returns where its text starts.
constexpr const char *port_text(int32_t port, PortText &text) {
  char *at = text.data() + text.size();
  *--at = '\0';
  // Unsigned, so that the most negative value has a magnitude too.
  uint32_t magnitude = port < 0 ? 0U - static_cast<uint32_t>(port) : static_cast<uint32_t>(port);
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (port < 0) *--at = '-';
  return at;
}

#endif  // CACHEFILES_PORT_TEXT_H

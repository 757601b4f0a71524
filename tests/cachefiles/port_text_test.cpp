// SPDX-License-Identifier: MIT
// The port's text must be what "%d" writes, at the ends of the range too.
#include "cachefiles/port_text.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <array>

namespace {

constexpr std::array kPorts{0, 9, 10, 88, 464, 65535, 65536, INT32_MAX, -1, INT32_MIN};

TEST(PortText, WritesWhatPrintfWrites) {
  for (const int32_t port : kPorts) {
    char expected[16];
    snprintf(expected, sizeof expected, "%d", port);
    PortText text;
    text.fill('x');
    EXPECT_STREQ(port_text(port, text), expected) << port;
  }
}

}  // namespace

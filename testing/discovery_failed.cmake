# SPDX-License-Identifier: MIT
# The test that stands for a binary whose cases could not be listed: it
# fails, and says why (see discover_tests.cmake).
file(READ ${REASON} text)
message(FATAL_ERROR "${text}")

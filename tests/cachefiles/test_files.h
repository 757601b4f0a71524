// SPDX-License-Identifier: MIT
// Files, folders and descriptors for the cache-file tests.
#ifndef TESTS_CACHEFILES_TEST_FILES_H
#define TESTS_CACHEFILES_TEST_FILES_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string_view>

#include "testing/files.h"

namespace cachefiles_test {

using zel_test::ScratchDir;
using zel_test::write_file;

inline size_t open_descriptor_count() {
  return zel_test::open_descriptors().size();
}

// Tests that write the agent's real state folder. They refuse to run unless
// the namespace runner made that folder a private throwaway, and they leave
// it empty before and after each test.
class StateDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a cache file, named relative to the state folder; a name with a
  // slash gets the folders it names.
  static void write_cache_file(std::string_view name, std::string_view content, mode_t mode = 0644);
};

}  // namespace cachefiles_test

#endif  // TESTS_CACHEFILES_TEST_FILES_H

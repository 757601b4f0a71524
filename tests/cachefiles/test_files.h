// Files, folders and descriptors for the cache-file tests.
#ifndef TESTS_CACHEFILES_TEST_FILES_H
#define TESTS_CACHEFILES_TEST_FILES_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace cachefiles_test {

// The agent's state folder, as the code under test names it.
inline constexpr char kStateDir[] = "/var/quellordix";

// Creates a fresh file holding exactly content, with exactly these
// permission bits whatever the umask.
void write_file(const std::string &path, std::string_view content, mode_t mode = 0644);
// Removes everything inside folder, sub-folders included; keeps folder.
void empty_folder(const std::string &folder);
size_t open_descriptor_count();

// A private folder below $TMPDIR (or /tmp), removed with its content.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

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

// SPDX-License-Identifier: MIT
// The path changes between an open and its check: the check must compare what
// was opened with what the path names now.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "safefile/safefile.h"
#include "tests/safefile/test_support.h"

namespace safefile_test {
namespace {

enum class Change {
  None,
  ReplacedByFile,         // another regular file renamed over the path
  Removed,                // the name unlinked
  ReplacedBySymlinkToIt,  // the path now a link to the very file opened
  DescriptorClosed,       // the descriptor no longer names anything
};

struct SameFileCase {
  const char *name;
  Change change;
  uint32_t flags;
  SafeFileStatus expected;
};

constexpr SameFileCase kSameFileCases[] = {
    {"unchanged_relaxed", Change::None, SAFE_RELAXED, SAFE_OK},
    {"replaced_strict", Change::ReplacedByFile, SAFE_STRICT, SAFE_OTHER},
    {"replaced_relaxed", Change::ReplacedByFile, SAFE_RELAXED, SAFE_OTHER},
    {"removed_strict", Change::Removed, SAFE_STRICT, SAFE_NOT_FOUND},
    {"removed_relaxed", Change::Removed, SAFE_RELAXED, SAFE_NOT_FOUND},
    {"symlink_to_it_strict", Change::ReplacedBySymlinkToIt, SAFE_STRICT, SAFE_IS_SYMLINK},
    {"symlink_to_it_relaxed", Change::ReplacedBySymlinkToIt, SAFE_RELAXED, SAFE_OK},
    {"descriptor_closed", Change::DescriptorClosed, SAFE_RELAXED, SAFE_OTHER},
};

void apply(Change change, const TempDir &dir, const std::string &path, int fd) {
  switch (change) {
    case Change::None:
      return;
    case Change::ReplacedByFile:
      write_file(dir / "newcomer", "newcomer\n", 0644);
      ASSERT_EQ(rename((dir / "newcomer").c_str(), path.c_str()), 0);
      return;
    case Change::Removed:
      ASSERT_EQ(unlink(path.c_str()), 0);
      return;
    case Change::ReplacedBySymlinkToIt:
      ASSERT_EQ(rename(path.c_str(), (dir / "moved").c_str()), 0);
      make_symlink("moved", path);
      return;
    case Change::DescriptorClosed:
      ASSERT_EQ(close(fd), 0);
      return;
  }
}

class SameFile : public testing::TestWithParam<SameFileCase> {};

TEST_P(SameFile, CheckSeesThePathAsItIsNow) {
  const SameFileCase &c = GetParam();
  const TempDir dir;
  const std::string path = dir / "file";
  write_file(path, "original\n", 0644);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_NO_FATAL_FAILURE(apply(c.change, dir, path, fd));

  EXPECT_EQ(safe_check_opened(path.c_str(), fd, c.flags), c.expected);
  if (c.change != Change::DescriptorClosed) close(fd);
}

INSTANTIATE_TEST_SUITE_P(Table, SameFile, testing::ValuesIn(kSameFileCases), CaseName());

}  // namespace
}  // namespace safefile_test

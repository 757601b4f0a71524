// SPDX-License-Identifier: MIT
// A truncation asked of safe_open happens only after every test has passed,
// and never on a descriptor opened for reading only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "safefile/safefile.h"
#include "testing/fixtures/safefile_read_scenes.h"
#include "testing/fixtures/safefile_test_support.h"

namespace safefile_test {
namespace {

struct TruncationCase {
  const char *name;
  ReadScene scene;
  int open_flags;
  uint32_t check_flags;
  SafeFileStatus expected;
  bool emptied;
};

// Access mode 3 may not be truncated through; the refusal comes from the
// truncation itself, after the check.
constexpr int kNoAccessMode = 3;

constexpr TruncationCase kTruncationCases[] = {
    {"read_only_good", ReadScene::GoodFile, O_RDONLY | O_TRUNC, SAFE_RELAXED, SAFE_INVALID, false},
    {"read_only_failing", ReadScene::WorldWritable, O_RDONLY | O_TRUNC, SAFE_STRICT,
     SAFE_WORLD_WRITABLE, false},
    {"write_only_failing", ReadScene::WorldWritable, O_WRONLY | O_TRUNC, SAFE_STRICT,
     SAFE_WORLD_WRITABLE, false},
    {"write_only_symlink", ReadScene::SymlinkToGood, O_WRONLY | O_TRUNC, SAFE_STRICT,
     SAFE_IS_SYMLINK, false},
    {"write_only_second_link", ReadScene::TwoLinks, O_WRONLY | O_TRUNC, SAFE_STRICT,
     SAFE_MULTIPLE_LINKS, false},
    {"access_mode_3", ReadScene::GoodFile, kNoAccessMode | O_TRUNC, SAFE_RELAXED, SAFE_INVALID,
     false},
    {"write_only_good", ReadScene::GoodFile, O_WRONLY | O_TRUNC, SAFE_RELAXED, SAFE_OK, true},
    {"read_write_good", ReadScene::GoodFile, O_RDWR | O_TRUNC, SAFE_RELAXED, SAFE_OK, true},
    {"write_only_good_strict", ReadScene::GoodFile, O_WRONLY | O_TRUNC, SAFE_STRICT, SAFE_OK, true},
    {"write_only_without_truncation", ReadScene::GoodFile, O_WRONLY, SAFE_RELAXED, SAFE_OK, false},
};

class Truncation : public testing::TestWithParam<TruncationCase> {};

TEST_P(Truncation, OnlyAfterEveryTest) {
  const TruncationCase &c = GetParam();
  if (c.expected == SAFE_OK && (c.check_flags & SAFE_ALLOW_ANY_OWNER) == 0) {
    if (const auto why = own_files_untrusted()) GTEST_SKIP() << *why;
  }
  const TempDir dir;
  const std::string path = build_read_scene(c.scene, dir);

  SafeFileStatus status = c.expected == SAFE_OK ? SAFE_EXISTS : SAFE_OK;
  const int fd = safe_open(path.c_str(), c.open_flags, 0, c.check_flags, &status);
  EXPECT_EQ(status, c.expected);
  EXPECT_EQ(fd >= 0, c.expected == SAFE_OK);
  if (fd >= 0) {
    EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    close(fd);
  }
  // Every scene's regular file is dir/file; a link in the scene points at it.
  EXPECT_EQ(content_of(dir / "file"), std::string(c.emptied ? "" : kSceneContent));
}

INSTANTIATE_TEST_SUITE_P(Table, Truncation, testing::ValuesIn(kTruncationCases), CaseName());

}  // namespace
}  // namespace safefile_test

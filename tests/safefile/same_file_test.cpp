// SPDX-License-Identifier: MIT
// The path changes between an open and its check: the check must compare what
// was opened with what the path names now.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>

#include "safefile/safefile.h"
#include "testing/fixtures/safefile_read_scenes.h"
#include "testing/fixtures/safefile_test_support.h"

namespace safefile_test {
namespace {

enum class Change {
  None,
  ReplacedByFile,         // another regular file renamed over the path
  Removed,                // the name unlinked
  ReplacedBySymlinkToIt,  // the path now a link to the very file opened
  DescriptorClosed,       // the descriptor no longer names anything
};

// Whose status record the check hands back: the object it opened, which a
// swap must not replace with the newcomer's, or the path's own.
enum class Record { Opened, PathsLink, None };

struct SameFileCase {
  const char *name;
  Change change;
  uint32_t flags;
  SafeFileStatus expected;
  Record record;
};

constexpr SameFileCase kSameFileCases[] = {
    {"unchanged_relaxed", Change::None, SAFE_RELAXED, SAFE_OK, Record::Opened},
    {"replaced_strict", Change::ReplacedByFile, SAFE_STRICT, SAFE_OTHER, Record::Opened},
    {"replaced_relaxed", Change::ReplacedByFile, SAFE_RELAXED, SAFE_OTHER, Record::Opened},
    {"removed_strict", Change::Removed, SAFE_STRICT, SAFE_NOT_FOUND, Record::Opened},
    {"removed_relaxed", Change::Removed, SAFE_RELAXED, SAFE_NOT_FOUND, Record::Opened},
    {"symlink_to_it_strict", Change::ReplacedBySymlinkToIt, SAFE_STRICT, SAFE_IS_SYMLINK,
     Record::PathsLink},
    {"symlink_to_it_relaxed", Change::ReplacedBySymlinkToIt, SAFE_RELAXED, SAFE_OK, Record::Opened},
    {"descriptor_closed", Change::DescriptorClosed, SAFE_RELAXED, SAFE_OTHER, Record::None},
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
  struct stat opened = {};
  ASSERT_EQ(fstat(fd, &opened), 0);
  ASSERT_NO_FATAL_FAILURE(apply(c.change, dir, path, fd));

  EXPECT_EQ(safe_check_opened(path.c_str(), fd, c.flags), c.expected);
  struct stat record = {};
  EXPECT_EQ(safe_check_opened_record(path.c_str(), fd, c.flags, &record), c.expected);
  switch (c.record) {
    case Record::Opened:
      EXPECT_EQ(record.st_ino, opened.st_ino) << "not the opened file's record";
      EXPECT_TRUE(S_ISREG(record.st_mode));
      break;
    case Record::PathsLink:
      EXPECT_TRUE(S_ISLNK(record.st_mode)) << "not the link's own record";
      break;
    case Record::None:
      break;
  }
  if (c.change != Change::DescriptorClosed) close(fd);
}

INSTANTIATE_TEST_SUITE_P(Table, SameFile, testing::ValuesIn(kSameFileCases), CaseName());

// What the open refused, as its check saw it: enough to name the owner, the
// mode, the link count or the kind of object without looking again.
TEST(OpenRecord, HandsBackWhatItRefused) {
  struct Expect {
    ReadScene scene;
    SafeFileStatus status;
    bool (*seen)(const struct stat &);
  };
  const std::array<Expect, 4> cases = {{
      {ReadScene::TwoLinks, SAFE_MULTIPLE_LINKS,
       [](const struct stat &r) { return r.st_nlink == 2; }},
      {ReadScene::WorldWritable, SAFE_WORLD_WRITABLE,
       [](const struct stat &r) { return (r.st_mode & 07777) == 0666; }},
      {ReadScene::Fifo, SAFE_NOT_REGULAR, [](const struct stat &r) { return S_ISFIFO(r.st_mode); }},
      {ReadScene::SymlinkToGood, SAFE_IS_SYMLINK,
       [](const struct stat &r) { return S_ISLNK(r.st_mode); }},
  }};
  if (const auto why = own_files_untrusted()) GTEST_SKIP() << *why;
  for (const Expect &c : cases) {
    const TempDir dir;
    const std::string path = build_read_scene(c.scene, dir);
    SafeFileStatus status = SAFE_OK;
    struct stat record = {};
    EXPECT_EQ(safe_open_read_strict_record(path.c_str(), &status, &record), -1);
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(c.seen(record)) << "status " << c.status << ": the record is not the refused one";
  }
}

}  // namespace
}  // namespace safefile_test

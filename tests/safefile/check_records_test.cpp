// SPDX-License-Identifier: MIT
// The tests on two status records, fed with hand-made records so that every
// ordering case runs without root and without touching the disk.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "safefile/check_records.h"
#include "safefile/safefile.h"
#include "testing/fixtures/safefile_test_support.h"

namespace safefile_test {
namespace {

// Feeds pairs of made-up status records, one for the opened file and one for the name, to
// safe_check_records and compares the status it returns. Rows start from a passing or a
// many-ways-failing record, and the with_ helpers change single fields in a copy. to_stat then
// turns both records into the struct the function takes. Rows that break several rules at once pin
// the order of the tests: file type, symbolic link, same file, link count, write bit, owner.
struct Record {
  mode_t mode;
  nlink_t nlink;
  uid_t uid;
  dev_t dev;
  ino_t ino;
};

constexpr dev_t kDev = 8;
constexpr ino_t kIno = 4242;

// Passes under SAFE_STRICT as it stands, so a row that changes one field of it shows the effect of
// that field alone.
constexpr Record kGood = {S_IFREG | 0644, 1, 0, kDev, kIno};
// Every test after the same-file test fails on this one.
constexpr Record kWorst = {S_IFREG | 0666, 2, 5, kDev, kIno};

// Replaces the whole mode, so the caller must give the file type along with the permissions: 0666
// without S_IFREG would no longer describe a regular file. The record comes in by value, which
// leaves the shared constants intact and lets calls nest.
constexpr Record with_mode(Record r, mode_t mode) {
  r.mode = mode;
  return r;
}
constexpr Record with_nlink(Record r, nlink_t nlink) {
  r.nlink = nlink;
  return r;
}
constexpr Record with_uid(Record r, uid_t uid) {
  r.uid = uid;
  return r;
}
constexpr Record with_dev(Record r, dev_t dev) {
  r.dev = dev;
  return r;
}
constexpr Record with_ino(Record r, ino_t ino) {
  r.ino = ino;
  return r;
}

// The braces zero every field that Record does not carry, so no row depends on leftover stack
// contents.
struct stat to_stat(const Record &r) {
  struct stat st = {};
  st.st_mode = r.mode;
  st.st_nlink = r.nlink;
  st.st_uid = r.uid;
  st.st_dev = r.dev;
  st.st_ino = r.ino;
  return st;
}

struct RecordsCase {
  const char *name;
  Record opened;
  Record named;
  uint32_t flags;
  SafeFileStatus expected;
};

// Flags are bits: 31 is SAFE_RELAXED (15) plus an unnamed 16, so it passes kWorst, while 16 alone
// relaxes nothing and the link count fails first. 0xFFFFFFF0 | 2 lifts only the link test, so the
// write bit decides.
constexpr RecordsCase kRecordsCases[] = {
    {"good_strict", kGood, kGood, SAFE_STRICT, SAFE_OK},
    {"directory_relaxed", with_mode(kGood, S_IFDIR | 0755), with_mode(kGood, S_IFDIR | 0755),
     SAFE_RELAXED, SAFE_NOT_REGULAR},
    {"fifo_before_symlink", with_mode(kGood, S_IFIFO | 0644), with_mode(kGood, S_IFLNK | 0777),
     SAFE_STRICT, SAFE_NOT_REGULAR},
    // The symbolic-link test comes before the same-file test, and only
    // SAFE_FOLLOW_LINKS lifts it.
    {"symlink_strict", kGood, with_ino(with_mode(kGood, S_IFLNK | 0777), 7), SAFE_STRICT,
     SAFE_IS_SYMLINK},
    {"symlink_other_relaxations", kGood, with_ino(with_mode(kGood, S_IFLNK | 0777), 7),
     kAllButFollow, SAFE_IS_SYMLINK},
    {"symlink_follow_then_same_file", kGood, with_ino(with_mode(kGood, S_IFLNK | 0777), 7),
     SAFE_FOLLOW_LINKS, SAFE_OTHER},
    {"other_device", kGood, with_dev(kGood, kDev + 1), SAFE_RELAXED, SAFE_OTHER},
    {"other_inode", kGood, with_ino(kGood, kIno + 1), SAFE_RELAXED, SAFE_OTHER},
    {"other_inode_before_links", kWorst, with_ino(kWorst, kIno + 1), SAFE_STRICT, SAFE_OTHER},
    // Link count, write bit and owner come from the opened record only.
    {"opened_two_links", with_nlink(kGood, 2), kGood, SAFE_STRICT, SAFE_MULTIPLE_LINKS},
    {"opened_no_link", with_nlink(kGood, 0), kGood, SAFE_STRICT, SAFE_MULTIPLE_LINKS},
    {"named_two_links", kGood, with_nlink(kGood, 2), SAFE_STRICT, SAFE_OK},
    {"opened_world_writable", with_mode(kGood, S_IFREG | 0666), kGood, SAFE_STRICT,
     SAFE_WORLD_WRITABLE},
    {"named_world_writable", kGood, with_mode(kGood, S_IFREG | 0666), SAFE_STRICT, SAFE_OK},
    {"group_writable", with_mode(kGood, S_IFREG | 0664), kGood, SAFE_STRICT, SAFE_OK},
    {"owner_4", with_uid(kGood, 4), kGood, SAFE_STRICT, SAFE_OK},
    {"owner_5", with_uid(kGood, 5), kGood, SAFE_STRICT, SAFE_BAD_OWNER},
    {"owner_highest_id", with_uid(kGood, 0xFFFFFFFFu), kGood, SAFE_STRICT, SAFE_BAD_OWNER},
    {"named_owner_5", kGood, with_uid(kGood, 5), SAFE_STRICT, SAFE_OK},
    {"owner_5_any_owner", with_uid(kGood, 5), kGood, SAFE_ALLOW_ANY_OWNER, SAFE_OK},
    // The first failing test decides.
    {"worst_strict", kWorst, kWorst, SAFE_STRICT, SAFE_MULTIPLE_LINKS},
    {"worst_links_allowed", kWorst, kWorst, SAFE_ALLOW_MULTIPLE_LINKS, SAFE_WORLD_WRITABLE},
    {"worst_links_and_writable_allowed", kWorst, kWorst,
     SAFE_ALLOW_MULTIPLE_LINKS | SAFE_ALLOW_WORLD_WRITABLE, SAFE_BAD_OWNER},
    {"worst_relaxed", kWorst, kWorst, SAFE_RELAXED, SAFE_OK},
    // Bits other than the four named ones change nothing.
    {"worst_flags_16", kWorst, kWorst, 16, SAFE_MULTIPLE_LINKS},
    {"worst_flags_31", kWorst, kWorst, 31, SAFE_OK},
    {"worst_high_bits", kWorst, kWorst, 0xFFFFFFF0u | SAFE_ALLOW_MULTIPLE_LINKS,
     SAFE_WORLD_WRITABLE},
};

class CheckRecords : public testing::TestWithParam<RecordsCase> {};

// The opened record must go first. With the two swapped, one-sided rows such as named_two_links
// would report SAFE_MULTIPLE_LINKS instead of SAFE_OK.
TEST_P(CheckRecords, FirstFailingTestDecides) {
  const struct stat opened = to_stat(GetParam().opened);
  const struct stat named = to_stat(GetParam().named);
  EXPECT_EQ(safe_check_records(&opened, &named, GetParam().flags), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckRecords, testing::ValuesIn(kRecordsCases), CaseName());

}  // namespace
}  // namespace safefile_test

// SPDX-License-Identifier: MIT
// Picking the host out of a per-realm cache file's text: find_entry_value and
// select_host over one table, with the heap seam watching the entry copy.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <ostream>
#include <string>
#include <vector>

#include "cachefiles/cachefiles.h"
#include "cachefiles/layout.h"
#include "testing/seams/heap_seam.h"

namespace {

constexpr char kKdc[] = "KDC:";
constexpr char kKpasswd[] = "KPASSWD:";
using cache_layout::kHostSize;
constexpr size_t kEntryCopySize = 256;

struct EntryCase {
  const char *name;
  std::string text;  // may hold a zero byte, which ends the text
  const char *key;
  std::string host;
  // The text as it reads after the call; it differs from text exactly when
  // an entry was found, and host is then the entry's value.
  std::string text_after;
  // Without an entry, which half of one the search missed.
  CacheEntryFound missing = CACHE_ENTRY_NO_KEY;
};

// Failure messages name the case.
void PrintTo(const EntryCase &c, std::ostream *os) {
  *os << c.name;
}

const std::string kValue300(300, 'v');
const std::string kText2000 = [] {
  std::string text;
  while (text.size() < 2000) text += "host-without-any-key.";
  return text.substr(0, 2000);
}();
const std::string kBoth = "KDC:hosta,KPASSWD:hostb,";
const std::string kBothReversed = "KPASSWD:hostb,KDC:hosta,";
const std::string kBothLines = "KDC:hosta,\nKPASSWD:hostb,\n";

const EntryCase kEntryCases[] = {
    {"kdc_first_order", kBoth, kKdc, "hosta", "KDC:hosta"},
    {"kpasswd_first_order", kBoth, kKpasswd, "hostb", "KDC:hosta,KPASSWD:hostb"},
    {"kdc_reversed_order", kBothReversed, kKdc, "hosta", "KPASSWD:hostb,KDC:hosta"},
    {"kpasswd_reversed_order", kBothReversed, kKpasswd, "hostb", "KPASSWD:hostb"},
    {"kdc_newline_after_commas", kBothLines, kKdc, "hosta", "KDC:hosta"},
    {"kpasswd_newline_after_commas", kBothLines, kKpasswd, "hostb", "KDC:hosta,\nKPASSWD:hostb"},
    {"key_without_comma_is_no_entry", "KDC:hosta", kKdc, "KDC:hosta", "KDC:hosta",
     CACHE_ENTRY_NO_COMMA},
    {"bare_host_for_kdc", "hosta", kKdc, "hosta", "hosta"},
    {"bare_host_for_kpasswd", "hosta", kKpasswd, "hosta", "hosta"},
    {"bare_host_keeps_trailing_newline", "hosta\n", kKdc, "hosta\n", "hosta\n"},
    {"only_kdc_entry_offers_whole_text_to_kpasswd", "KDC:hosta,", kKpasswd, "KDC:hosta,",
     "KDC:hosta,"},
    {"empty_value", "KDC:,", kKdc, "", "KDC:"},
    {"key_case_matters", "kdc:a,KDC:b,", kKdc, "b", "kdc:a,KDC:b"},
    {"first_of_two_entries_counts", "KDC:a,KDC:b,", kKdc, "a", "KDC:a"},
    {"key_anywhere_in_text", "xKDC:hosta,", kKdc, "hosta", "xKDC:hosta"},
    {"value_cut_to_255", "KDC:" + kValue300 + ",", kKdc, kValue300.substr(0, 255),
     "KDC:" + kValue300},
    {"whole_text_cut_to_1023", kText2000, kKdc, kText2000.substr(0, 1023), kText2000},
    {"zero_byte_ends_text_before_comma", std::string("KDC:hosta\0,", 11), kKdc, "KDC:hosta",
     "KDC:hosta", CACHE_ENTRY_NO_COMMA},
    {"zero_byte_hides_later_entry", std::string("hosta\0KDC:b,", 12), kKdc, "hosta", "hosta"},
};

class EntryTable : public ::testing::TestWithParam<EntryCase> {
 protected:
  // The text as a file's bytes read into a buffer, then terminated.
  std::vector<char> text_buffer() const {
    std::vector<char> buffer(GetParam().text.begin(), GetParam().text.end());
    buffer.push_back('\0');
    return buffer;
  }
  bool has_entry() const { return GetParam().text_after != std::string(text_buffer().data()); }
  CacheEntryFound found() const { return has_entry() ? CACHE_ENTRY_FOUND : GetParam().missing; }
};

TEST_P(EntryTable, FindEntryValue) {
  const EntryCase &c = GetParam();
  std::vector<char> text = text_buffer();
  char sentinel = 0;
  char *value = &sentinel;  // anything but null
  CacheEntryFound found = CACHE_ENTRY_UNSEARCHED;

  {
    heap_seam::Watch watch;
    EXPECT_EQ(find_entry_value(&value, text.data(), c.key, &found), 0);
  }

  EXPECT_EQ(found, this->found());
  EXPECT_EQ(std::string(text.data()), c.text_after);
  if (!has_entry()) {
    EXPECT_EQ(value, nullptr);
    EXPECT_TRUE(heap_seam::allocations().empty());
    return;
  }
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::string(value), c.host);
  // The whole copy is zero past the value, however short the value is.
  for (size_t i = c.host.size(); i < kEntryCopySize; ++i) {
    ASSERT_EQ(value[i], '\0') << "byte " << i;
  }
  ASSERT_EQ(heap_seam::allocations().size(), 1u);
  EXPECT_EQ(heap_seam::allocations()[0].size, kEntryCopySize);
  EXPECT_EQ(heap_seam::allocations()[0].block, value);
  free(value);
}

TEST_P(EntryTable, SelectHost) {
  const EntryCase &c = GetParam();
  std::vector<char> text = text_buffer();
  char host[kHostSize];
  memset(host, 'X', sizeof host);
  CacheEntryFound found = CACHE_ENTRY_UNSEARCHED;

  {
    heap_seam::Watch watch;
    EXPECT_EQ(select_host(host, kHostSize, c.key, text.data(), &found), 0);
  }

  EXPECT_EQ(found, this->found());
  ASSERT_NE(memchr(host, '\0', sizeof host), nullptr) << "host left unterminated";
  EXPECT_EQ(std::string(host), c.host);
  EXPECT_EQ(std::string(text.data()), c.text_after);
  EXPECT_EQ(heap_seam::allocations().size(), has_entry() ? 1u : 0u);
  EXPECT_EQ(heap_seam::outstanding(), 0u) << "the entry copy must be freed";
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryTable, ::testing::ValuesIn(kEntryCases),
                         [](const auto &info) { return std::string(info.param.name); });

// With the heap refusing, an entry that is there is still there: both calls
// say ENOMEM, the comma stays, and select_host hands out no host at all
// rather than the whole text, which would name a host that never resolves.
// A text without the entry asks the heap for nothing and keeps its meaning.
TEST(EntryAllocation, RefusedBlockIsNoMemoryNotNoEntry) {
  const std::string original = "KDC:hosta,KPASSWD:hostb,";
  std::vector<char> text(original.begin(), original.end());
  text.push_back('\0');
  char sentinel = 0;
  char *value = &sentinel;
  char host[kHostSize];
  memset(host, 'X', sizeof host);
  char bare[] = "hosta";

  {
    heap_seam::Watch watch(/*refuse=*/true);
    EXPECT_EQ(find_entry_value(&value, text.data(), kKdc, nullptr), ENOMEM);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(std::string(text.data()), original);

    EXPECT_EQ(select_host(host, kHostSize, kKpasswd, text.data(), nullptr), ENOMEM);
    EXPECT_EQ(std::string(host), "");
    EXPECT_EQ(std::string(text.data()), original);

    EXPECT_EQ(select_host(host, kHostSize, kKdc, bare, nullptr), 0);
    EXPECT_EQ(std::string(host), "hosta");
  }
  EXPECT_EQ(heap_seam::allocations().size(), 2u) << "each call with an entry asks the heap once";
}

}  // namespace

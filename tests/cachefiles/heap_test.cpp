// SPDX-License-Identifier: MIT
// Heap discipline of one fallback lookup, inside the same private namespace
// as the end-to-end tests. malloc, calloc, free and getaddrinfo are wrapped at
// link time in this binary; getaddrinfo's own allocations happen inside the C
// library and are not seen by the seam, so the allocator's own figures
// account for them.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <ostream>
#include <string>
#include <vector>

#include "cachefiles/cachefiles.h"
#include "cachefiles/layout.h"
#include "testing/fixtures/cachefiles_test_files.h"
#include "testing/heap_in_use.h"
#include "testing/seams/heap_seam.h"
#include "testing/seams/resolve_seam.h"
#include "testing/state_dir.h"

namespace {

constexpr size_t kEntryCopySize = 256;

struct HeapCase {
  const char *name;
  std::string realm_text;  // empty: no per-realm file, the domain files answer
  size_t entry_copies;
};

// Failure messages name the case.
void PrintTo(const HeapCase &c, std::ostream *os) {
  *os << c.name;
}

const HeapCase kHeapCases[] = {
    {"realm_file_with_entry", "KDC:kdc.alpha.test,\nKPASSWD:kpasswd.alpha.test,\n", 1},
    {"realm_file_with_bare_host", "bare.alpha.test", 0},
    {"domain_controller", "", 0},
};

class HeapDiscipline : public cachefiles_test::StateDirTest,
                       public ::testing::WithParamInterface<HeapCase> {
 protected:
  void SetUp() override {
    StateDirTest::SetUp();
    if (HasFatalFailure()) return;
    resolve_seam::clear();
    if (!GetParam().realm_text.empty())
      write_cache_file(zel_test::realm_file("alpha"), GetParam().realm_text);
    write_cache_file(cache_layout::kDomainFileName, "alpha");
    write_cache_file(cache_layout::kDomainControllerFileName, "dc.alpha.test");
  }
  void TearDown() override {
    resolve_seam::clear();
    StateDirTest::TearDown();
  }

  static struct addrinfo *look_up() {
    struct addrinfo *list = nullptr;
    EXPECT_EQ(lookup_from_cache("ALPHA", locate_service_kdc, SOCK_DGRAM, AF_INET, &list, nullptr),
              0);
    return list;
  }
};

TEST_P(HeapDiscipline, OnlyTheEntryCopyFreedBeforeResolution) {
  size_t outstanding_at_resolution = SIZE_MAX;
  resolve_seam::on_question(
      [&outstanding_at_resolution] { outstanding_at_resolution = heap_seam::outstanding(); });

  struct addrinfo *list = nullptr;
  {
    heap_seam::Watch watch;
    list = look_up();
  }
  ASSERT_NE(list, nullptr);
  freeaddrinfo(list);

  const std::vector<heap_seam::Allocation> allocations = heap_seam::allocations();
  ASSERT_EQ(allocations.size(), GetParam().entry_copies);
  std::vector<void *> blocks;
  for (const heap_seam::Allocation &allocation : allocations) {
    EXPECT_EQ(allocation.size, kEntryCopySize);
    blocks.push_back(allocation.block);
  }
  EXPECT_EQ(heap_seam::freed(), blocks);
  EXPECT_EQ(outstanding_at_resolution, 0u) << "the entry copy must be gone before resolution";
}

// Counts what the seam cannot see: allocations inside the C library, the
// resolver's list among them, must all be returned once the caller has
// released the list. Counted by whichever allocator serves the process:
// under valgrind or a sanitizer, the C library's statistics do not count
// the live blocks.
TEST_P(HeapDiscipline, NothingLeftOnceTheListIsReleased) {
  if (!zel_test::heap_figure_is_exact()) {
    GTEST_SKIP() << "needs GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as CTest sets it";
  }
  // The first look-up loads the name service's own lasting state.
  freeaddrinfo(look_up());
  const size_t in_use_before = zel_test::heap_in_use();

  freeaddrinfo(look_up());

  EXPECT_EQ(zel_test::heap_in_use(), in_use_before);
}

// A per-realm file that holds the entry decides even when its copy cannot be
// had: the lookup says ENOMEM and asks the resolver nothing, where taking
// the whole text as the host would end in KRB5KDC_ERR_SERVER_NOMATCH.
class RefusedEntryCopy : public cachefiles_test::StateDirTest {
 protected:
  void SetUp() override {
    StateDirTest::SetUp();
    if (HasFatalFailure()) return;
    resolve_seam::clear();
    write_cache_file(zel_test::realm_file("alpha"), "KDC:kdc1.alpha.test,KPASSWD:kpw.alpha.test,");
  }
  void TearDown() override {
    resolve_seam::clear();
    StateDirTest::TearDown();
  }
};

TEST_F(RefusedEntryCopy, EndsTheLookupWithNoMemory) {
  struct addrinfo *list = nullptr;
  krb5_error_code result = 0;
  {
    heap_seam::Watch watch(/*refuse=*/true);
    result =
        lookup_from_cache("ALPHA", locate_service_kpasswd, SOCK_DGRAM, AF_INET, &list, nullptr);
  }
  EXPECT_EQ(result, ENOMEM);
  EXPECT_EQ(list, nullptr);
  EXPECT_TRUE(resolve_seam::questions().empty()) << "no host may be resolved";
  EXPECT_EQ(heap_seam::allocations().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lookups, HeapDiscipline, ::testing::ValuesIn(kHeapCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

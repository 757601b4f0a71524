// SPDX-License-Identifier: MIT
// A long-lived host process: after many lookups through the table, on the
// agent path and on the cache-file path, it holds the same descriptors and
// the same heap as before. ZEL_STEADY_LOOKUPS lowers the count for slow
// runs such as valgrind's.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "testing/files.h"
#include "testing/fixtures/namespace_test.h"
#include "testing/heap_in_use.h"

namespace hardening {
namespace {

constexpr char kRealm[] = "STEADY.HARDENING.TEST";
constexpr long kDefaultLookups = 100000;
// Lets the C library load what it keeps for good (name-service modules,
// stdio buffers) before anything is measured.
constexpr int kWarmUpLookups = 500;

long lookups_to_run() {
  const char *asked = getenv("ZEL_STEADY_LOOKUPS");
  return asked != nullptr ? atol(asked) : kDefaultLookups;
}

struct PathCase {
  const char *name;
  const char *standin_script;  // empty: no session, so the cache files answer
  SeenAddress expected;
};

void PrintTo(const PathCase &path, std::ostream *out) {
  *out << path.name;
}

const PathCase kPaths[] = {
    {"agent", "session open\nstatus * 0\naddr * 127.0.0.21 88 dgram\n",
     loopback(SOCK_DGRAM, 21, 88)},
    {"cache_files", "", loopback(SOCK_DGRAM, 11, 88)},
};

class SteadyState : public NamespaceTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SteadyState, SameDescriptorsAndHeapAfterManyLookups) {
  ASSERT_TRUE(zel_test::heap_figure_is_exact())
      << "run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as CTest does";
  const PathCase &path = GetParam();
  use_standin_script(path.standin_script);
  place_file(realm_file("steady.hardening.test"), "KDC:honest.hardening.test,");
  zel_test::PluginContext context(table());
  ASSERT_EQ(context.init_result(), 0);

  const std::vector<SeenAddress> expected = {path.expected};
  long wrong = 0;
  auto run = [&](long count) {
    for (long i = 0; i < count; ++i) {
      const Answer answer = lookup(context, locate_service_kdc, kRealm);
      if (answer.code != 0 || answer.addresses != expected) ++wrong;
    }
  };
  run(kWarmUpLookups);
  const std::map<int, std::string> descriptors_before = zel_test::open_descriptor_targets();
  const size_t heap_before = zel_test::heap_in_use();

  const long count = lookups_to_run();
  run(count);

  // Measured before the second descriptor list exists, so that both figures
  // count the same objects of the test's own.
  const size_t heap_after = zel_test::heap_in_use();
  const std::map<int, std::string> descriptors_after = zel_test::open_descriptor_targets();
  printf("%s path, %ld lookups: descriptors %zu -> %zu, heap in use %zu -> %zu bytes\n", path.name,
         count, descriptors_before.size(), descriptors_after.size(), heap_before, heap_after);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(descriptors_after, descriptors_before);
  EXPECT_EQ(heap_after, heap_before);
}

INSTANTIATE_TEST_SUITE_P(Paths, SteadyState, ::testing::ValuesIn(kPaths),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hardening

// SPDX-License-Identifier: MIT
// Sixteen threads on one Kerberos context, that is one session cell: the
// KDC is answered by the agent, the password-change service by the cache
// files. The plug-in takes no lock, so every answer must still be exact, and
// the ThreadSanitizer build must find nothing.
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "testing/fixtures/namespace_test.h"

namespace hardening {
namespace {

constexpr char kRealm[] = "CONC.HARDENING.TEST";
constexpr int kThreads = 16;
constexpr int kLookupsPerThread = 3000;

// The agent answers for the KDC (service code 2) and has nothing for the
// password-change service (code 3), which therefore comes from the file.
constexpr char kAgentScript[] =
    "session open\n"
    "status 2 0\n"
    "addr 2 127.0.0.21 88 dgram\n"
    "addr 2 127.0.0.22 88 stream\n"
    "status 3 1\n";
// The file's KDC entry differs from the agent's answer, so a KDC answer
// taken from the file would show.
constexpr char kRealmFileText[] = "KDC:kdc.hardening.test,KPASSWD:kpasswd.hardening.test,";

const std::vector<SeenAddress> kFromAgent = {loopback(SOCK_DGRAM, 21, 88),
                                             loopback(SOCK_STREAM, 22, 88)};
const std::vector<SeenAddress> kFromFile = {loopback(SOCK_DGRAM, 14, 464)};

struct Question {
  enum locate_service_type service;
  const std::vector<SeenAddress> *expected;
};

const Question kQuestions[] = {
    {locate_service_kdc, &kFromAgent},
    {locate_service_master_kdc, &kFromAgent},
    {locate_service_kpasswd, &kFromFile},
};
static_assert(kLookupsPerThread % std::size(kQuestions) == 0, "each thread asks each equally");

class SharedContext : public NamespaceTest {};

TEST_F(SharedContext, SixteenThreadsGetExactAnswersOnBothPaths) {
  use_standin_script(kAgentScript);
  place_file(realm_file("conc.hardening.test"), kRealmFileText);
  zel_test::PluginContext context(table());
  ASSERT_EQ(context.init_result(), 0);
  ASSERT_NE(*static_cast<void **>(context.data()), nullptr) << "the stand-in opened no session";

  // Exact answers, counted by question: each thread asks each question
  // equally often, so every count must come to the same total.
  std::array<std::atomic<long>, std::size(kQuestions)> exact{};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kLookupsPerThread; ++i) {
        const size_t asked = static_cast<size_t>(i + t) % std::size(kQuestions);
        const Answer answer = lookup(context, kQuestions[asked].service, kRealm);
        if (answer.code == 0 && answer.addresses == *kQuestions[asked].expected) {
          exact[asked].fetch_add(1);
        }
      }
    });
  }
  go = true;
  for (std::thread &thread : threads) thread.join();

  constexpr long kEach = static_cast<long>(kThreads) * kLookupsPerThread / std::size(kQuestions);
  for (size_t q = 0; q < std::size(kQuestions); ++q) {
    printf("%d threads on one context, service %d: %ld of %ld answers exact\n", kThreads,
           static_cast<int>(kQuestions[q].service), exact[q].load(), kEach);
    EXPECT_EQ(exact[q].load(), kEach) << "service " << kQuestions[q].service;
  }
}

}  // namespace
}  // namespace hardening

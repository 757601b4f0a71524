// SPDX-License-Identifier: MIT
// Sixteen threads on one Kerberos context, that is one session cell: the
// KDC is answered by the agent, the password-change service by the cache
// files. The plug-in takes no lock, so every answer must still be exact, and
// the ThreadSanitizer build must find nothing.
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "tests/hardening/namespace_test.h"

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

const std::vector<Reported> kFromAgent = {{SOCK_DGRAM, loopback(21), 88},
                                          {SOCK_STREAM, loopback(22), 88}};
const std::vector<Reported> kFromFile = {{SOCK_DGRAM, loopback(14), 464}};

struct Question {
  enum locate_service_type service;
  const std::vector<Reported> *expected;
};

const Question kQuestions[] = {
    {locate_service_kdc, &kFromAgent},
    {locate_service_master_kdc, &kFromAgent},
    {locate_service_kpasswd, &kFromFile},
};

class SharedContext : public NamespaceTest {};

TEST_F(SharedContext, SixteenThreadsGetExactAnswersOnBothPaths) {
  use_standin_script(kAgentScript);
  place_file(realm_file("conc.hardening.test"), kRealmFileText);
  zel_test::PluginContext context(table());
  ASSERT_EQ(context.init_result(), 0);
  ASSERT_NE(*static_cast<void **>(context.data()), nullptr) << "the stand-in opened no session";

  std::atomic<long> wrong{0};
  std::atomic<long> done{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kLookupsPerThread; ++i) {
        const Question &question = kQuestions[(i + t) % std::size(kQuestions)];
        const Answer answer = lookup(context, question.service, kRealm);
        if (answer.code != 0 || answer.addresses != *question.expected) wrong.fetch_add(1);
        done.fetch_add(1);
      }
    });
  }
  go = true;
  for (std::thread &thread : threads) thread.join();

  printf("%d threads x %d lookups on one context: %ld done, %ld wrong\n", kThreads,
         kLookupsPerThread, done.load(), wrong.load());
  EXPECT_EQ(done.load(), static_cast<long>(kThreads) * kLookupsPerThread);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace hardening

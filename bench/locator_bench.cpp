// SPDX-License-Identifier: MIT
// Every lookup path of the plug-in, through its loaded table, against the
// floor that its system calls set; plus thread scaling of the per-realm path.
// Runs only inside testing/run_in_namespace.sh (see scripts/bench.sh).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "bench/heap_counter.h"
#include "bench/lookup_cases.h"
#include "bench/plugin_code_range.h"
#include "bench/summary_reporter.h"

namespace {

// Heap calls of this thread over the timed loop, reported per lookup.
class HeapTally {
 public:
  HeapTally() : before_(heap_count()) {}
  void report(benchmark::State &state) const {
    const HeapCount after = heap_count();
    state.counters["heap_allocs"] =
        benchmark::Counter(static_cast<double>(after.allocations - before_.allocations),
                           benchmark::Counter::kAvgIterations);
    state.counters["heap_frees"] = benchmark::Counter(
        static_cast<double>(after.releases - before_.releases), benchmark::Counter::kAvgIterations);
    state.counters["plugin_allocs"] = benchmark::Counter(
        static_cast<double>(after.direct_allocations - before_.direct_allocations),
        benchmark::Counter::kAvgIterations);
    state.counters["plugin_bytes"] =
        benchmark::Counter(static_cast<double>(after.direct_bytes - before_.direct_bytes),
                           benchmark::Counter::kAvgIterations);
  }

 private:
  HeapCount before_;
};

void lookup_loop(benchmark::State &state, const BenchSetup *setup, const LookupCase *lookup) {
  const krb5plugin_service_locate_ftable &table = setup->table();
  void *context = setup->context(lookup->session);
  const HeapTally tally;
  for (auto _ : state) {
    LookupOutcome outcome = run_lookup(table, context, *lookup);
    benchmark::DoNotOptimize(outcome);
  }
  tally.report(state);
  state.SetItemsProcessed(state.iterations());
}

// A context of its own each time, with no agent session, as the Kerberos
// library makes one for each server it looks for.
void context_loop(benchmark::State &state, const BenchSetup *setup, const LookupCase *lookup) {
  const BenchSetup::NoAgentSession no_session;
  const krb5plugin_service_locate_ftable &table = setup->table();
  const HeapTally tally;
  for (auto _ : state) {
    LookupOutcome outcome = run_context(table, *lookup);
    benchmark::DoNotOptimize(outcome);
  }
  tally.report(state);
  state.SetItemsProcessed(state.iterations());
}

void required_loop(benchmark::State &state, const BenchSetup *setup, const FloorCase *floor) {
  const BenchSetup::NoAgentSession no_session;
  const HeapTally tally;
  for (auto _ : state) run_required_work(setup->agent_calls(), *floor);
  tally.report(state);
  state.SetItemsProcessed(state.iterations());
}

void floor_loop(benchmark::State &state, const FloorCase *floor) {
  const HeapTally tally;
  for (auto _ : state) run_floor(*floor);
  tally.report(state);
  state.SetItemsProcessed(state.iterations());
}

// 1, 2, 4 ... and the machine's core count itself.
std::vector<int> thread_counts() {
  const int cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  std::vector<int> counts;
  for (int n = 1; n < cores; n *= 2) counts.push_back(n);
  counts.push_back(cores);
  return counts;
}

void register_benchmarks(const BenchSetup *setup) {
  for (const LookupCase &lookup : kLookupCases) {
    benchmark::RegisterBenchmark(lookup.name, lookup_loop, setup, &lookup)
        ->ComputeStatistics("min", fastest_repetition);
  }
  for (const FloorCase &floor : kFloorCases) {
    benchmark::RegisterBenchmark(floor.name, floor_loop, &floor)
        ->ComputeStatistics("min", fastest_repetition);
  }
  benchmark::RegisterBenchmark(kContextCase.name, context_loop, setup,
                               find_lookup_case(kContextCase.lookup))
      ->ComputeStatistics("min", fastest_repetition);
  benchmark::RegisterBenchmark(kContextCase.required, required_loop, setup,
                               find_floor_case(kContextCase.floor))
      ->ComputeStatistics("min", fastest_repetition);
  const LookupCase &scaled = *find_lookup_case("realm_file_kdc");
  const FloorCase &scaled_floor = *find_floor_case("floor_realm_file_kdc");
  for (const int threads : thread_counts()) {
    benchmark::RegisterBenchmark("threads/realm_file_kdc", lookup_loop, setup, &scaled)
        ->Threads(threads)
        ->UseRealTime();
    benchmark::RegisterBenchmark("threads/floor_realm_file_kdc", floor_loop, &scaled_floor)
        ->Threads(threads)
        ->UseRealTime();
  }
}

// Repetitions in random order put a case and its floor side by side in time,
// so that drift on a busy machine falls on both.
std::vector<char *> arguments_with_defaults(int argc, char **argv) {
  static std::string defaults[] = {
      "--benchmark_repetitions=10",
      "--benchmark_enable_random_interleaving=true",
      "--benchmark_min_time=0.2",
      "--benchmark_report_aggregates_only=true",
  };
  std::vector<char *> arguments{argv[0]};
  for (std::string &flag : defaults) arguments.push_back(flag.data());
  // Flags given on the command line come later and so win.
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  return arguments;
}

}  // namespace

int main(int argc, char **argv) {
  std::unique_ptr<BenchSetup> setup;
  try {
    setup = std::make_unique<BenchSetup>();
    for (const LookupCase &lookup : kLookupCases) setup->check(lookup);
    setup->check_context();
    const CodeRange code = plugin_code_range(setup->plugin());
    watch_callers_in(code.begin, code.end);
  } catch (const std::exception &failure) {
    fprintf(stderr, "locator_bench: %s\n", failure.what());
    return 1;
  }

  std::vector<char *> arguments = arguments_with_defaults(argc, argv);
  int count = static_cast<int>(arguments.size()) - 1;
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

  register_benchmarks(setup.get());
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_summary();
  benchmark::Shutdown();
  return 0;
}

// SPDX-License-Identifier: MIT
#include "bench/summary_reporter.h"

#include <stdio.h>

#include <algorithm>

#include "bench/lookup_cases.h"

namespace {

// A counter the benchmark did not set reads as 0, so a run without heap counters still makes a
// complete sample.
double counter(const benchmark::BenchmarkReporter::Run &run, const char *name) {
  const auto found = run.counters.find(name);
  return found == run.counters.end() ? 0.0 : found->second.value;
}

// Whether a run stopped without a measurement. Google Benchmark 1.8 replaced
// the flag for errors by a state that also covers runs skipped on purpose.
template <typename BenchmarkRun>
bool measured_nothing(const BenchmarkRun &run) {
  // The test works only because run has a template parameter's type: a missing member then makes
  // the condition false instead of failing to compile, and the other branch is discarded.
  if constexpr (requires { run.skipped; }) {
    return run.skipped != decltype(run.skipped){};
  } else {
    return run.error_occurred;
  }
}

}  // namespace

// The empty case is handled first because min_element would return end(), which must not be
// dereferenced.
double fastest_repetition(const std::vector<double> &values) {
  return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// Samples add up over successive calls, and a later run with the same name, thread count and
// statistic replaces the earlier one.
void SummaryReporter::ReportRuns(const std::vector<Run> &runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run &run : runs) {
    // Without a sample, the summary tables leave the row out instead of showing zeros.
    if (measured_nothing(run)) continue;
    // Times are kept in nanoseconds whatever unit a benchmark reports in.
    const double to_ns = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    // The adjusted time is per iteration in the run's own unit. For microseconds the multiplier is
    // 1e6, so to_ns is 1000 and 2.5 us is kept as 2500 ns.
    const Sample sample{run.GetAdjustedCPUTime() * to_ns, counter(run, "items_per_second"),
                        counter(run, "heap_allocs"),      counter(run, "heap_frees"),
                        counter(run, "plugin_allocs"),    counter(run, "plugin_bytes")};
    // This creates the entry even when nothing is stored below, as for the single runs of a
    // repeated benchmark, whose aggregates supply the figures. A key may therefore exist without a
    // median.
    auto &statistics = samples_[{run.run_name.function_name, run.threads}];
    if (run.run_type == Run::RT_Aggregate) {
      statistics[run.aggregate_name] = sample;
    } else if (run.repetitions <= 1) {
      // A single repetition is its own median and its own fastest run.
      statistics["median"] = sample;
      statistics["min"] = sample;
    }
  }
}

// Looks up without inserting; null means the benchmark or that statistic was not recorded. The
// pointer refers into samples_.
const SummaryReporter::Sample *SummaryReporter::find(const std::string &name, int64_t threads,
                                                     const char *statistic) const {
  const auto found = samples_.find({name, threads});
  if (found == samples_.end()) return nullptr;
  const auto sample = found->second.find(statistic);
  return sample == found->second.end() ? nullptr : &sample->second;
}

void SummaryReporter::print_summary() const {
  print_floors();
  print_heap();
  print_scaling("threads/realm_file_kdc");
  print_scaling("threads/floor_realm_file_kdc");
}

void SummaryReporter::print_floors() const {
  printf("\nCache-file paths against their floors (CPU time per lookup)\n");
  printf("%-20s %11s %11s %7s   %11s %11s %7s\n", "case", "median ns", "floor", "ratio",
         "fastest ns", "floor", "ratio");
  // Both statistics of both benchmarks are needed, so a row is dropped if one is missing, for
  // instance when a filter left out the floor. A median of 150 ns over a floor of 120 ns prints a
  // ratio of 1.250.
  const auto row = [this](const char *name, const char *floor_name) {
    const Sample *plugin_median = find(name, 1, "median");
    const Sample *floor_median = find(floor_name, 1, "median");
    const Sample *plugin_min = find(name, 1, "min");
    const Sample *floor_min = find(floor_name, 1, "min");
    if (!plugin_median || !floor_median || !plugin_min || !floor_min) return;
    printf("%-20s %11.1f %11.1f %7.3f   %11.1f %11.1f %7.3f\n", name, plugin_median->cpu_ns,
           floor_median->cpu_ns, plugin_median->cpu_ns / floor_median->cpu_ns, plugin_min->cpu_ns,
           floor_min->cpu_ns, plugin_min->cpu_ns / floor_min->cpu_ns);
  };
  for (const FloorCase &floor : kFloorCases) row(floor.floor_of, floor.name);
  // A whole context, against the work it must do.
  row(kContextCase.name, kContextCase.required);
}

void SummaryReporter::print_heap() const {
  printf("\nHeap calls per lookup, counted in this process\n");
  printf("%-26s %11s %9s %18s %7s\n", "case", "allocations", "releases", "by plug-in itself",
         "bytes");
  const auto row = [this](const char *name) {
    if (const Sample *sample = find(name, 1, "median")) {
      printf("%-26s %11.2f %9.2f %18.2f %7.0f\n", name, sample->heap_allocations,
             sample->heap_releases, sample->plugin_allocations, sample->plugin_bytes);
    }
  };
  for (const LookupCase &lookup : kLookupCases) row(lookup.name);
  for (const FloorCase &floor : kFloorCases) row(floor.name);
  row(kContextCase.name);
  row(kContextCase.required);
}

void SummaryReporter::print_scaling(const std::string &name) const {
  // The single-threaded median is the baseline for efficiency, so without it no table is printed.
  const Sample *single = find(name, 1, "median");
  if (single == nullptr) return;
  printf("\nThread scaling of %s on one shared context (median of repetitions)\n", name.c_str());
  printf("%8s %14s %14s %11s\n", "threads", "lookups/s", "per thread", "efficiency");
  // The map orders keys by name and then thread count, so the rows come out with threads
  // ascending.
  for (const auto &[key, statistics] : samples_) {
    const Sample *sample = find(key.first, key.second, "median");
    if (key.first != name || sample == nullptr) continue;
    // With 1,000,000 lookups/s on one thread and 3,200,000 on four, the row shows 800,000 per
    // thread and 80.0% efficiency.
    const auto threads = static_cast<double>(key.second);
    printf("%8lld %14.0f %14.0f %10.1f%%\n", static_cast<long long>(key.second),
           sample->items_per_second, sample->items_per_second / threads,
           100.0 * sample->items_per_second / (threads * single->items_per_second));
  }
}

// SPDX-License-Identifier: MIT
// Console output as usual, then the figures the benchmarks exist for: each
// cache-file path against its floor, heap calls per lookup and the thread
// scaling, all taken from the same run.
#ifndef BENCH_SUMMARY_REPORTER_H
#define BENCH_SUMMARY_REPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// The statistic, besides the median, that the summary reads: the fastest
// repetition, the one least disturbed by other work on the machine.
double fastest_repetition(const std::vector<double> &values);

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Plain tables: the output usually ends up in a file or BENCHMARKS.md.
  SummaryReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run> &runs) override;

  // Prints the summary tables to stdout; call after the benchmarks ran.
  void print_summary() const;

 private:
  struct Sample {
    double cpu_ns;
    double items_per_second;
    double heap_allocations;
    double heap_releases;
    double plugin_allocations;
    double plugin_bytes;
  };
  // Keyed by benchmark name and thread count, then by statistic ("median",
  // "min") over the repetitions.
  using Key = std::pair<std::string, int64_t>;
  std::map<Key, std::map<std::string, Sample>> samples_;

  const Sample *find(const std::string &name, int64_t threads, const char *statistic) const;
  void print_floors() const;
  void print_heap() const;
  void print_scaling(const std::string &name) const;
};

#endif  // BENCH_SUMMARY_REPORTER_H

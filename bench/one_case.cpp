// SPDX-License-Identifier: MIT
// Runs one benchmark case COUNT times after one warm-up run, all inside
// measured_runs(), so that callgrind --toggle-collect=measured_runs counts
// exactly those runs (bench/instructions.sh).
//
// usage: locator_one_case CASE COUNT
#include <stdio.h>
#include <stdlib.h>

#include <exception>

#include "bench/bench_setup.h"
#include "bench/lookup_cases.h"

namespace {

struct CaseToRun {
  const BenchSetup *setup;
  const LookupCase *lookup;  // exactly one of lookup and floor is set
  const FloorCase *floor;
};

void run_once(const CaseToRun &run) {
  if (run.lookup != nullptr) {
    (void)run_lookup(run.setup->table(), run.setup->context(run.lookup->session), *run.lookup);
  } else {
    run_floor(*run.floor);
  }
}

}  // namespace

// Not inlined and not mangled: callgrind toggles collection on its name.
extern "C" __attribute__((noinline)) void measured_runs(const CaseToRun *run, long count) {
  for (long i = 0; i < count; ++i) run_once(*run);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s CASE COUNT\n", argv[0]);
    return 2;
  }
  try {
    const BenchSetup setup;
    const CaseToRun run{&setup, find_lookup_case(argv[1]), find_floor_case(argv[1])};
    if (run.lookup == nullptr && run.floor == nullptr) {
      fprintf(stderr, "locator_one_case: no case named %s\n", argv[1]);
      return 2;
    }
    if (run.lookup != nullptr) setup.check(*run.lookup);
    // The warm-up binds every lazy symbol and touches every page first.
    run_once(run);
    measured_runs(&run, strtol(argv[2], nullptr, 10));
  } catch (const std::exception &failure) {
    fprintf(stderr, "locator_one_case: %s\n", failure.what());
    return 1;
  }
  return 0;
}

// SPDX-License-Identifier: MIT
// Runs one benchmark case COUNT times after one warm-up run, all inside
// measured_runs(), so that callgrind --toggle-collect=measured_runs counts
// exactly those runs (bench/instructions.sh).
//
// usage: locator_one_case CASE COUNT
//        locator_one_case --list
// --list prints every case, one a line, each path followed by its floor: the
// name, then the name of the floor it is held to, if it has one. The scripts take
// the cases from here rather than keep a list of their own.
#include <stdio.h>
#include <stdlib.h>

#include <exception>
#include <optional>
#include <string_view>

#include "bench/bench_setup.h"
#include "bench/lookup_cases.h"

namespace {

enum class Kind { kLookup, kFloor, kContext, kRequired };

struct CaseToRun {
  const BenchSetup *setup;
  Kind kind;
  const LookupCase *lookup;  // for a lookup or a context
  const FloorCase *floor;    // for a floor or the required work
};

void run_once(const CaseToRun &run) {
  switch (run.kind) {
    case Kind::kLookup:
      (void)run_lookup(run.setup->table(), run.setup->context(run.lookup->session), *run.lookup);
      break;
    case Kind::kFloor:
      run_floor(*run.floor);
      break;
    case Kind::kContext:
      (void)run_context(run.setup->table(), *run.lookup);
      break;
    case Kind::kRequired:
      run_required_work(run.setup->agent_calls(), *run.floor);
      break;
  }
}

CaseToRun find_case(const BenchSetup &setup, std::string_view name) {
  if (name == kContextCase.name) {
    return {&setup, Kind::kContext, find_lookup_case(kContextCase.lookup), nullptr};
  }
  if (name == kContextCase.required) {
    return {&setup, Kind::kRequired, nullptr, find_floor_case(kContextCase.floor)};
  }
  if (const LookupCase *lookup = find_lookup_case(name))
    return {&setup, Kind::kLookup, lookup, nullptr};
  return {&setup, Kind::kFloor, nullptr, find_floor_case(name)};
}

// The floor a lookup case is held to, or nullptr.
const char *floor_of(std::string_view name) {
  for (const FloorCase &floor : kFloorCases) {
    if (name == floor.floor_of) return floor.name;
  }
  return nullptr;
}

// Each path next to its floor, as the tables read.
void list_cases() {
  for (const LookupCase &lookup : kLookupCases) {
    const char *floor = floor_of(lookup.name);
    if (floor == nullptr) {
      printf("%s\n", lookup.name);
    } else {
      printf("%s %s\n%s\n", lookup.name, floor, floor);
    }
  }
  for (const FloorCase &floor : kFloorCases) {
    if (find_lookup_case(floor.floor_of) == nullptr) printf("%s\n", floor.name);
  }
  printf("%s %s\n%s\n", kContextCase.name, kContextCase.required, kContextCase.required);
}

}  // namespace

// Not inlined and not mangled: callgrind toggles collection on its name.
extern "C" __attribute__((noinline)) void measured_runs(const CaseToRun *run, long count) {
  for (long i = 0; i < count; ++i) run_once(*run);
}

int main(int argc, char **argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    list_cases();
    return 0;
  }
  if (argc != 3) {
    fprintf(stderr, "usage: %s CASE COUNT\n       %s --list\n", argv[0], argv[0]);
    return 2;
  }
  try {
    const BenchSetup setup;
    const CaseToRun run = find_case(setup, argv[1]);
    if (run.lookup == nullptr && run.floor == nullptr) {
      fprintf(stderr, "locator_one_case: no case named %s\n", argv[1]);
      return 2;
    }
    // A whole context opens no agent session, as in the timed loop; the
    // agent cases' stand-in still reads its script on every call.
    std::optional<BenchSetup::NoAgentSession> no_session;
    if (run.kind == Kind::kContext || run.kind == Kind::kRequired) no_session.emplace();
    if (run.kind == Kind::kLookup) setup.check(*run.lookup);
    if (run.kind == Kind::kContext) setup.check_context();
    // The warm-up binds every lazy symbol and touches every page first.
    run_once(run);
    measured_runs(&run, strtol(argv[2], nullptr, 10));
  } catch (const std::exception &failure) {
    fprintf(stderr, "locator_one_case: %s\n", failure.what());
    return 1;
  }
  return 0;
}

// SPDX-License-Identifier: MIT
// Where the loaded plug-in's own machine code lies in this process, so that
// heap calls made from inside it can be told from the benchmark's own.
#ifndef BENCH_PLUGIN_CODE_RANGE_H
#define BENCH_PLUGIN_CODE_RANGE_H

#include <stdint.h>

#include "testing/loaded_plugin.h"

struct CodeRange {
  uintptr_t begin;
  uintptr_t end;
};

// Throws std::runtime_error when the executable segment cannot be found.
CodeRange plugin_code_range(const zel_test::LoadedPlugin &plugin);

#endif  // BENCH_PLUGIN_CODE_RANGE_H

// SPDX-License-Identifier: MIT
#include "testing/plugin_context.h"

namespace zel_test {

// Pairs the table's init with its fini, which runs at destruction only when init returned 0.
PluginContext::PluginContext(const krb5plugin_service_locate_ftable &table)
    : table_(table), init_result_(table.init(nullptr, &data_)) {}

PluginContext::~PluginContext() {
  if (init_result_ == 0) table_.fini(data_);
}

}  // namespace zel_test

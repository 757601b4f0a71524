// SPDX-License-Identifier: MIT
// Base of every hardening test: the plug-in loaded through its table, inside
// the private namespace, with an empty state folder.
#ifndef HARDENING_NAMESPACE_TEST_H
#define HARDENING_NAMESPACE_TEST_H

#include <gtest/gtest.h>

#include "cachefiles/layout.h"
#include "testing/loaded_plugin.h"
#include "testing/state_dir.h"
#include "tests/hardening/lookup_answer.h"

namespace hardening {

using zel_test::clear_state_dir;
using zel_test::in_private_state_dir;
using zel_test::place_file;
using zel_test::realm_file;
using zel_test::state_path;
using zel_test::use_standin_script;

// What an honest agent and an attacker write as a per-realm file, and where
// the test hosts file puts their hosts and the domain controller's.
inline constexpr char kHonestText[] = "KDC:honest.hardening.test,";
inline constexpr char kAttackerText[] = "KDC:attacker.hardening.test,";
inline const SeenAddress kHonestAddress = loopback(SOCK_DGRAM, 11, 88);
inline const SeenAddress kDomainControllerAddress = loopback(SOCK_DGRAM, 12, 88);
inline const SeenAddress kAttackerAddress = loopback(SOCK_DGRAM, 66, 88);

class NamespaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(in_private_state_dir())
        << "run through testing/run_in_namespace.sh: /var/quellordix must be its folder";
    ASSERT_NE(plugin_.table(), nullptr) << plugin_.error();
    clear_state_dir();
    use_standin_script("");
  }
  void TearDown() override { clear_state_dir(); }

  const krb5plugin_service_locate_ftable &table() const { return *plugin_.table(); }

 private:
  zel_test::LoadedPlugin plugin_{ZEL_PLUGIN_PATH};
};

}  // namespace hardening

#endif  // HARDENING_NAMESPACE_TEST_H

// SPDX-License-Identifier: MIT
// The services' contract, pinned apart from the table: the ports are the
// well-known ones the servers listen on, the agent codes are the agent's,
// and the entry keys are what the agent writes into the per-realm file.
// None of them can change in the table alone.
#include <gtest/gtest.h>
#include <stdint.h>

#include <array>
#include <string>
#include <string_view>

#include "support/services.h"

namespace {

struct Contract {
  enum locate_service_type type;
  std::string_view name;
  uint32_t agent_code;
  std::string_view key;
  int32_t port;
};

constexpr std::array<Contract, 3> kContract = {{
    {locate_service_kdc, "kdc", 2, "KDC:", 88},
    {locate_service_master_kdc, "master_kdc", 2, "KDC:", 88},
    {locate_service_kpasswd, "kpasswd", 3, "KPASSWD:", 464},
}};

TEST(Services, EachServiceKeepsItsContract) {
  for (const Contract &contract : kContract) {
    SCOPED_TRACE(contract.name);
    const services::ServiceRow *row = services::service_row(contract.type);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, contract.name);
    EXPECT_EQ(row->agent_code, contract.agent_code);
    EXPECT_EQ(row->key, contract.key);
    EXPECT_EQ(row->port, contract.port);
    // What the resolver is handed for the port.
    EXPECT_EQ(row->port_text.data(), std::to_string(contract.port));
  }
}

// The port texts are made when the plug-in is compiled: each digit count's
// first and last port.
TEST(Services, PortTextsAreTheDecimalPorts) {
  EXPECT_STREQ(services::decimal_text(1).data(), "1");
  EXPECT_STREQ(services::decimal_text(9).data(), "9");
  EXPECT_STREQ(services::decimal_text(10).data(), "10");
  EXPECT_STREQ(services::decimal_text(999).data(), "999");
  EXPECT_STREQ(services::decimal_text(1000).data(), "1000");
  EXPECT_STREQ(services::decimal_text(65535).data(), "65535");
}

// A row the contract lacks would hand the Kerberos library answers for a
// service nobody agreed on.
TEST(Services, TheTableServesOnlyTheContract) {
  for (const services::ServiceRow &row : services::kServices) {
    SCOPED_TRACE(row.name);
    bool contracted = false;
    for (const Contract &contract : kContract) contracted |= contract.type == row.type;
    EXPECT_TRUE(contracted);
  }
  EXPECT_EQ(services::kServices.size(), kContract.size());
}

TEST(Services, OtherTypesHaveNoRow) {
  for (const auto type :
       {locate_service_kadmin, locate_service_krb524, static_cast<enum locate_service_type>(0),
        static_cast<enum locate_service_type>(7)}) {
    SCOPED_TRACE(static_cast<int>(type));
    EXPECT_EQ(services::service_row(type), nullptr);
  }
}

}  // namespace

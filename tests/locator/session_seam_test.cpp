// SPDX-License-Identifier: MIT
// Set-up and tear-down at the edges that a loaded plug-in cannot reach: the
// heap refusing the session cell, and the order of close and free. The
// locator's objects are linked with the kit's heap seam and with the agent
// client library's four functions as doubles defined here.
#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "locator/agent_client.h"
#include "locator/locator.h"
#include "testing/seams/heap_seam.h"

namespace {

int32_t self_check = 0;
int session_opens = 0;
int agent_session;
// The session each close was given, with the number of blocks freed by then.
struct Close {
  void *session;
  size_t freed_before;
  bool operator==(const Close &) const = default;
};
std::vector<Close> closes;

}  // namespace

extern "C" int32_t zelIsSelfTolvanex(void) {
  return self_check;
}

extern "C" int32_t zelSessionOpen(int32_t, int32_t, void **session) {
  ++session_opens;
  *session = &agent_session;
  return 0;
}

extern "C" int32_t zelSessionClose(void *session) {
  closes.push_back({session, heap_seam::freed().size()});
  return 0;
}

extern "C" int32_t zelLocateService(void *, const char *, uint32_t, int32_t, int32_t,
                                    struct addrinfo **) {
  return 1;
}

namespace {

class SessionSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    closes.clear();
    self_check = 0;
    session_opens = 0;
  }

  int host_value = 0;
  void *slot = &host_value;
};

TEST_F(SessionSeam, NoCellMeansEnomemWithSlotNullAndNoSession) {
  std::optional<heap_seam::Watch> refusing(std::in_place, true);
  const krb5_error_code result = locator_init(nullptr, &slot);
  refusing.reset();

  EXPECT_EQ(result, ENOMEM);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(heap_seam::allocations().size(), 1u);
  EXPECT_EQ(session_opens, 0);
}

TEST_F(SessionSeam, InsideTheAgentNothingIsAllocated) {
  self_check = 1;
  std::optional<heap_seam::Watch> watch(std::in_place);
  const krb5_error_code result = locator_init(nullptr, &slot);
  watch.reset();

  EXPECT_EQ(result, -1);
  EXPECT_EQ(slot, &host_value);
  EXPECT_TRUE(heap_seam::allocations().empty());
  EXPECT_EQ(session_opens, 0);
}

TEST_F(SessionSeam, FiniClosesTheSessionBeforeItFreesTheCell) {
  std::optional<heap_seam::Watch> watch(std::in_place);
  ASSERT_EQ(locator_init(nullptr, &slot), 0);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot, &host_value);
  EXPECT_EQ(*static_cast<void **>(slot), &agent_session);
  locator_fini(slot);
  watch.reset();

  EXPECT_EQ(heap_seam::allocations().size(), 1u);
  const std::vector<Close> expected_closes = {{&agent_session, 0}};
  EXPECT_EQ(closes, expected_closes);
  EXPECT_THAT(heap_seam::freed(), ::testing::ElementsAre(slot));
}

}  // namespace

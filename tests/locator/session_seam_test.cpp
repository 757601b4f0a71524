// Set-up and tear-down at the edges that a loaded plug-in cannot reach: the
// heap refusing the session cell, and the order of close and free. The
// locator's objects are linked with malloc and free wrapped (-Wl,--wrap) and
// with the agent client library's four functions as doubles defined here.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "locator/agent_client.h"
#include "locator/locator.h"

extern "C" void *__real_malloc(size_t size);
extern "C" void __real_free(void *pointer);

namespace {

// The seam only watches while a test has the plug-in's code running.
bool watching = false;
bool refuse_allocation = false;
int allocations = 0;
std::vector<std::pair<std::string, void *>> events;

int32_t self_check = 0;
int session_opens = 0;
int agent_session;

}  // namespace

extern "C" void *__wrap_malloc(size_t size) {
  if (watching) {
    ++allocations;
    if (refuse_allocation) return nullptr;
  }
  return __real_malloc(size);
}

extern "C" void __wrap_free(void *pointer) {
  if (watching) events.emplace_back("free", pointer);
  __real_free(pointer);
}

extern "C" int32_t zelIsSelfTolvanex(void) {
  return self_check;
}

extern "C" int32_t zelSessionOpen(int32_t, int32_t, void **session) {
  ++session_opens;
  *session = &agent_session;
  return 0;
}

extern "C" int32_t zelSessionClose(void *session) {
  if (watching) events.emplace_back("close", session);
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
    refuse_allocation = false;
    allocations = 0;
    events.clear();
    self_check = 0;
    session_opens = 0;
  }
  void TearDown() override { watching = false; }

  int host_value = 0;
  void *slot = &host_value;
};

TEST_F(SessionSeam, NoCellMeansEnomemWithSlotNullAndNoSession) {
  refuse_allocation = true;
  watching = true;
  const krb5_error_code result = locator_init(nullptr, &slot);
  watching = false;

  EXPECT_EQ(result, ENOMEM);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(allocations, 1);
  EXPECT_EQ(session_opens, 0);
}

TEST_F(SessionSeam, InsideTheAgentNothingIsAllocated) {
  self_check = 1;
  watching = true;
  const krb5_error_code result = locator_init(nullptr, &slot);
  watching = false;

  EXPECT_EQ(result, -1);
  EXPECT_EQ(slot, &host_value);
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(session_opens, 0);
}

TEST_F(SessionSeam, FiniClosesTheSessionBeforeItFreesTheCell) {
  watching = true;
  ASSERT_EQ(locator_init(nullptr, &slot), 0);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot, &host_value);
  EXPECT_EQ(*static_cast<void **>(slot), &agent_session);
  locator_fini(slot);
  watching = false;

  EXPECT_EQ(allocations, 1);
  const std::vector<std::pair<std::string, void *>> expected = {{"close", &agent_session},
                                                                {"free", slot}};
  EXPECT_EQ(events, expected);
}

}  // namespace

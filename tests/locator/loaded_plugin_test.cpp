// SPDX-License-Identifier: MIT
// Loads the built plug-in as the Kerberos library does, by dlopen and one
// dlsym of service_locator, and drives it only through that table. The agent
// client library it meets is the scripted stand-in, found through the
// plug-in's own run-time path; the cache files are real files in the
// private /var/quellordix of run_in_namespace.sh.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>
#include <link.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "testing/address_collector.h"
#include "testing/loaded_plugin.h"
#include "testing/seams/released_lists.h"
#include "testing/state_dir.h"

namespace {

constexpr char kRealm[] = "ALPHA.TEST";
constexpr char kLoweredRealm[] = "alpha.test";
constexpr char kRealmFileText[] = "KDC:127.0.0.88,KPASSWD:127.0.0.99,";

// The socket type and the family as the Kerberos library passes them, chosen
// so that a swap shows: 10 is no socket type that resolution accepts.
constexpr int kDgram = SOCK_DGRAM;
constexpr int kStream = SOCK_STREAM;
constexpr int kInet6 = AF_INET6;

using zel_test::SeenAddress;

int callback_token;  // its address is the callback data

std::string pointer_text(const void *pointer) {
  if (pointer == nullptr) return "null";
  char text[32];
  snprintf(text, sizeof text, "%p", pointer);
  return text;
}

class PluginUnderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel_test::in_private_state_dir())
        << "writes /var/quellordix: run it through testing/run_in_namespace.sh";
    record_ = std::string(getenv("ZEL_NS_ROOT")) + "/standin.record";
    unsetenv("QUOR_STANDIN_SCRIPT");
    setenv("QUOR_STANDIN_RECORD", record_.c_str(), 1);
    clear_record();
    load_once();
    ASSERT_NE(table_, nullptr);
    (void)take_released_lists();
  }

  void TearDown() override {
    zel_test::clear_state_dir();
    unsetenv("QUOR_STANDIN_SCRIPT");
    unsetenv("QUOR_STANDIN_RECORD");
  }

  // One load for the whole run: the released lists are watched on that one
  // object.
  static void load_once() {
    if (table_ != nullptr) return;
    static const zel_test::LoadedPlugin plugin(ZEL_PLUGIN_PATH);
    ASSERT_NE(plugin.table(), nullptr) << plugin.error();
    plugin_ = plugin.handle();
    table_ = plugin.table();
    watch_releases_from(table_);
  }

  static void write_script(const std::string &text) { zel_test::use_standin_script(text); }
  void clear_record() { unlink(record_.c_str()); }

  std::vector<std::string> record() const {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // A context set up as the Kerberos library would; its cell, or null. Not a
  // zel_test::PluginContext: these tests are about init and fini, and call
  // fini themselves where they look at what it did.
  void *init_context() {
    void *slot = nullptr;
    EXPECT_EQ(table_->init(nullptr, &slot), 0);
    EXPECT_NE(slot, nullptr);
    return slot;
  }

  static void *plugin_;
  static const krb5plugin_service_locate_ftable *table_;
  std::string record_;
};

void *PluginUnderTest::plugin_ = nullptr;
const krb5plugin_service_locate_ftable *PluginUnderTest::table_ = nullptr;

TEST_F(PluginUnderTest, TableIsVersionZeroWithOnlyItsOwnNameExported) {
  EXPECT_EQ(table_->minor_version, 0);
  EXPECT_NE(table_->init, nullptr);
  EXPECT_NE(table_->fini, nullptr);
  EXPECT_NE(table_->lookup, nullptr);
  for (const char *name : {"locator_init", "locator_fini", "locator_lookup", "lookup_from_cache",
                           "cache_file_buffer_size", "safe_open_read_strict"}) {
    EXPECT_EQ(dlsym(plugin_, name), nullptr) << name;
  }
}

TEST_F(PluginUnderTest, AgentLibraryIsFoundThroughThePluginsRunPath) {
  void *agent = dlopen("libquor.so.0", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(agent, nullptr) << "the plug-in did not bring in libquor.so.0";
  struct link_map *map = nullptr;
  ASSERT_EQ(dlinfo(agent, RTLD_DI_LINKMAP, &map), 0);
  EXPECT_STREQ(map->l_name, "/usr/share/quellordix/lib64/libquor.so.0");
  dlclose(agent);
}

// Only the value 1 from the self-check declines; the slot keeps what the
// host put there when it does.
struct SelfCheckCase {
  int self;
  krb5_error_code result;
};

class SelfCheck : public PluginUnderTest, public ::testing::WithParamInterface<SelfCheckCase> {};

TEST_P(SelfCheck, OnlyOneDeclines) {
  const SelfCheckCase &c = GetParam();
  write_script("self " + std::to_string(c.self) + "\nsession open\n");
  int host_value = 0;
  void *slot = &host_value;

  ASSERT_EQ(table_->init(nullptr, &slot), c.result);

  const std::string self_line = "zelIsSelfTolvanex -> " + std::to_string(c.self);
  if (c.result == -1) {
    EXPECT_EQ(slot, &host_value);
    EXPECT_EQ(record(), std::vector<std::string>{self_line});
    return;
  }
  ASSERT_NE(slot, &host_value);
  ASSERT_NE(slot, nullptr);
  const std::string handle = pointer_text(*static_cast<void **>(slot));
  EXPECT_NE(handle, "null");
  EXPECT_EQ(record(), (std::vector<std::string>{self_line, "zelSessionOpen 1 21 -> " + handle}));
  table_->fini(slot);
}

void PrintTo(const SelfCheckCase &c, std::ostream *out) {
  *out << "self " << c.self;
}

INSTANTIATE_TEST_SUITE_P(Values, SelfCheck,
                         ::testing::Values(SelfCheckCase{1, -1}, SelfCheckCase{0, 0},
                                           SelfCheckCase{2, 0}, SelfCheckCase{-1, 0}),
                         [](const auto &info) {
                           const int self = info.param.self;
                           return "self_is_" + (self < 0 ? "minus_" + std::to_string(-self)
                                                         : std::to_string(self));
                         });

TEST_F(PluginUnderTest, FiniClosesTheSessionThatInitOpened) {
  write_script("session open\n");
  void *cell = init_context();
  ASSERT_NE(cell, nullptr);
  const std::string handle = pointer_text(*static_cast<void **>(cell));
  ASSERT_NE(handle, "null");
  clear_record();

  table_->fini(cell);

  EXPECT_EQ(record(), std::vector<std::string>{"zelSessionClose " + handle});
}

TEST_F(PluginUnderTest, WithoutASessionTheCellStaysNullAndFiniClosesNull) {
  write_script("session none\n");
  void *cell = init_context();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(*static_cast<void **>(cell), nullptr);
  EXPECT_EQ(record(),
            (std::vector<std::string>{"zelIsSelfTolvanex -> 0", "zelSessionOpen 1 21 -> null"}));
  clear_record();

  table_->fini(cell);

  EXPECT_EQ(record(), std::vector<std::string>{"zelSessionClose null"});
}

// One row per case of the lookup's outcomes. The per-realm cache file, when
// present, names other addresses than the agent, so every callback tells
// which of the two answered; the record tells whether the agent was asked.
// Unless a row says otherwise the host asks for a KDC of ALPHA.TEST with
// socket type 2 and family 10, and the cache file is there.
struct LookupCase {
  const char *name;
  std::string script;
  const char *realm = kRealm;
  bool realm_file = true;
  int service_type = locate_service_kdc;
  int socket_type = kDgram;
  int family = kInet6;
  std::vector<int> callback_results = {};
  krb5_error_code result = 0;
  const char *agent_query = nullptr;  // the record line after the handle; null: not asked
  std::vector<SeenAddress> callbacks = {};
  std::vector<SeenAddress> released = {};  // the one list released; empty: nothing released
};

void PrintTo(const LookupCase &c, std::ostream *out) {
  *out << c.name;
}

constexpr char kAgentList[] =
    "addr * 127.0.0.1 88 dgram\n"
    "addr * 127.0.0.2 750 stream\n"
    "addr * 127.0.0.3 88 5\n";

const std::vector<SeenAddress> kAgentEntries = {
    {kDgram, "127.0.0.1:88"}, {kStream, "127.0.0.2:750"}, {5, "127.0.0.3:88"}};

// A session whose agent gives every service code the status, and the three
// addresses above for status 0.
std::string agent_answers(const char *status) {
  return std::string("session open\nstatus * ") + status + "\n" + kAgentList;
}

// The same, but with a non-zero status the agent leaves a pointer to those
// addresses, which it keeps and frees itself when the session closes.
std::string agent_leaves_its_list(const char *status) {
  return agent_answers(status) + "leave *\n";
}

const std::vector<LookupCase> kLookupCases = {
    // Service types the plug-in does not answer for: nobody is asked.
    {.name = "type_0_not_served",
     .script = agent_answers("0"),
     .service_type = 0,
     .result = KRB5_PLUGIN_NO_HANDLE},
    {.name = "type_3_not_served",
     .script = agent_answers("0"),
     .service_type = locate_service_kadmin,
     .result = KRB5_PLUGIN_NO_HANDLE},
    {.name = "type_4_not_served",
     .script = agent_answers("0"),
     .service_type = locate_service_krb524,
     .result = KRB5_PLUGIN_NO_HANDLE},
    {.name = "type_6_not_served",
     .script = agent_answers("0"),
     .service_type = 6,
     .result = KRB5_PLUGIN_NO_HANDLE},
    // More than the enumeration's C++ type holds, as a newer C host may pass.
    {.name = "type_258_not_served",
     .script = agent_answers("0"),
     .service_type = 258,
     .result = KRB5_PLUGIN_NO_HANDLE},
    // The agent declines: the cache file is not read, nothing is released.
    {.name = "agent_status_36_declines",
     .script = agent_answers("36"),
     .result = KRB5_PLUGIN_NO_HANDLE,
     .agent_query = "ALPHA.TEST 2 10 2 list-in=null -> 36 entries=0"},
    {.name = "agent_empty_list",
     .script = "session open\nstatus * 0\n",
     .result = KRB5_PLUGIN_NO_HANDLE,
     .agent_query = "ALPHA.TEST 2 10 2 list-in=null -> 0 entries=0"},
    // The agent answers with addresses; each keeps its own socket type.
    {.name = "agent_list_every_callback_zero",
     .script = agent_answers("0"),
     .agent_query = "ALPHA.TEST 2 10 2 list-in=null -> 0 entries=3",
     .callbacks = kAgentEntries,
     .released = kAgentEntries},
    {.name = "agent_list_first_callback_stops",
     .script = agent_answers("0"),
     .callback_results = {7},
     .result = 7,
     .agent_query = "ALPHA.TEST 2 10 2 list-in=null -> 0 entries=3",
     .callbacks = {kAgentEntries[0]},
     .released = kAgentEntries},
    {.name = "agent_list_second_callback_stops",
     .script = agent_answers("0"),
     .socket_type = kStream,
     .family = AF_INET,
     .callback_results = {0, -5},
     .result = -5,
     .agent_query = "ALPHA.TEST 2 2 1 list-in=null -> 0 entries=3",
     .callbacks = {kAgentEntries[0], kAgentEntries[1]},
     .released = kAgentEntries},
    {.name = "master_kdc_asks_for_code_2",
     .script = "session open\nstatus 2 0\naddr 2 127.0.0.4 88 dgram\n",
     .service_type = locate_service_master_kdc,
     .agent_query = "ALPHA.TEST 2 10 2 list-in=null -> 0 entries=1",
     .callbacks = {{kDgram, "127.0.0.4:88"}},
     .released = {{kDgram, "127.0.0.4:88"}}},
    {.name = "kpasswd_asks_for_code_3",
     .script = "session open\nstatus * 1\nstatus 3 0\n"
               "addr 3 127.0.0.5 464 dgram\naddr 2 127.0.0.4 88 dgram\n",
     .service_type = locate_service_kpasswd,
     .agent_query = "ALPHA.TEST 3 10 2 list-in=null -> 0 entries=1",
     .callbacks = {{kDgram, "127.0.0.5:464"}},
     .released = {{kDgram, "127.0.0.5:464"}}},
    // No session, or no answer from the agent, and the fallback fails.
    {.name = "no_session_fallback_has_nothing",
     .script = "session none\n",
     .realm_file = false,
     .result = KRB5_PLUGIN_NO_HANDLE},
    {.name = "agent_status_1_fallback_has_nothing",
     .script = agent_answers("1"),
     .realm_file = false,
     .result = KRB5_PLUGIN_NO_HANDLE,
     .agent_query = "ALPHA.TEST 2 10 2 list-in=null -> 1 entries=0"},
    {.name = "agent_status_minus_1_fallback_cannot_resolve",
     .script = agent_answers("-1"),
     .socket_type = 99,
     .family = AF_INET,
     .result = KRB5KDC_ERR_SERVER_NOMATCH,
     .agent_query = "ALPHA.TEST 2 2 99 list-in=null -> -1 entries=0"},
    // Only status 0 hands the list over: whatever the agent leaves in the
    // pointer with any other status is its own, neither seen nor released,
    // and the fallback starts from nothing.
    {.name = "agent_leaves_its_list_with_36",
     .script = agent_leaves_its_list("36"),
     .result = KRB5_PLUGIN_NO_HANDLE,
     .agent_query = "ALPHA.TEST 2 10 2 list-in=null -> 36 entries=0 left=3"},
    {.name = "agent_leaves_its_list_with_1_fallback_answers",
     .script = agent_leaves_its_list("1"),
     .agent_query = "ALPHA.TEST 2 10 2 list-in=null -> 1 entries=0 left=3",
     .callbacks = {{kDgram, "127.0.0.88:88"}},
     .released = {{kDgram, "127.0.0.88:88"}}},
    {.name = "agent_leaves_its_list_with_1_fallback_has_nothing",
     .script = agent_leaves_its_list("1"),
     .realm_file = false,
     .result = KRB5_PLUGIN_NO_HANDLE,
     .agent_query = "ALPHA.TEST 2 10 2 list-in=null -> 1 entries=0 left=3"},
    {.name = "agent_leaves_its_list_with_minus_1_fallback_cannot_resolve",
     .script = agent_leaves_its_list("-1"),
     .socket_type = 99,
     .family = AF_INET,
     .result = KRB5KDC_ERR_SERVER_NOMATCH,
     .agent_query = "ALPHA.TEST 2 2 99 list-in=null -> -1 entries=0 left=3"},
    // A null realm reaches the agent as it is; the fallback has no answer
    // for it.
    {.name = "null_realm_agent_leaves_its_list_with_36",
     .script = agent_leaves_its_list("36"),
     .realm = nullptr,
     .result = KRB5_PLUGIN_NO_HANDLE,
     .agent_query = "(null) 2 10 2 list-in=null -> 36 entries=0 left=3"},
    {.name = "null_realm_agent_leaves_its_list_with_1",
     .script = agent_leaves_its_list("1"),
     .realm = nullptr,
     .result = KRB5KDC_ERR_SERVER_NOMATCH,
     .agent_query = "(null) 2 10 2 list-in=null -> 1 entries=0 left=3"},
    {.name = "null_realm_agent_answers",
     .script = agent_answers("0"),
     .realm = nullptr,
     .agent_query = "(null) 2 10 2 list-in=null -> 0 entries=3",
     .callbacks = kAgentEntries,
     .released = kAgentEntries},
    // No session, or no answer from the agent, and the fallback answers. It
    // resolves with the socket type, not the family, whatever the family.
    {.name = "no_session_fallback_answers",
     .script = "session none\n",
     .callbacks = {{kDgram, "127.0.0.88:88"}},
     .released = {{kDgram, "127.0.0.88:88"}}},
    {.name = "no_session_fallback_gets_the_service_type",
     .script = "session none\n",
     .service_type = locate_service_kpasswd,
     .socket_type = kStream,
     .callbacks = {{kStream, "127.0.0.99:464"}},
     .released = {{kStream, "127.0.0.99:464"}}},
    {.name = "agent_status_1_fallback_answers",
     .script = agent_answers("1"),
     .socket_type = kStream,
     .agent_query = "ALPHA.TEST 2 10 1 list-in=null -> 1 entries=0",
     .callbacks = {{kStream, "127.0.0.88:88"}},
     .released = {{kStream, "127.0.0.88:88"}}},
    {.name = "agent_status_1_fallback_second_callback_stops",
     .script = agent_answers("1"),
     .service_type = locate_service_master_kdc,
     .socket_type = 0,
     .family = AF_UNSPEC,
     .callback_results = {0, 9},
     .result = 9,
     .agent_query = "ALPHA.TEST 2 0 0 list-in=null -> 1 entries=0",
     .callbacks = {{kStream, "127.0.0.88:88"}, {kDgram, "127.0.0.88:88"}},
     .released = {{kStream, "127.0.0.88:88"},
                  {kDgram, "127.0.0.88:88"},
                  {SOCK_RAW, "127.0.0.88:88"}}},
};

class LookupOutcome : public PluginUnderTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupOutcome, FollowsTheOutcomeTable) {
  const LookupCase &c = GetParam();
  write_script(c.script);
  if (c.realm_file) zel_test::place_file(zel_test::realm_file(kLoweredRealm), kRealmFileText);
  void *cell = init_context();
  ASSERT_NE(cell, nullptr);
  const std::string handle = pointer_text(*static_cast<void **>(cell));
  clear_record();
  const zel_test::AddressCollector collector(c.callback_results);

  const krb5_error_code result = table_->lookup(
      cell, static_cast<enum locate_service_type>(c.service_type), c.realm, c.socket_type, c.family,
      zel_test::AddressCollector::callback, &callback_token);
  const std::vector<std::string> calls = record();
  const std::vector<ReleasedList> released = take_released_lists();
  table_->fini(cell);

  EXPECT_EQ(result, c.result);

  if (c.agent_query == nullptr) {
    EXPECT_EQ(calls, std::vector<std::string>{}) << "the agent was asked";
  } else {
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "zelLocateService " + handle + " " + c.agent_query);
  }

  std::vector<SeenAddress> seen;
  const std::vector<zel_test::CollectedAddress> &callback_calls = collector.calls();
  for (const zel_test::CollectedAddress &call : callback_calls) {
    seen.push_back(call.seen);
    EXPECT_EQ(call.data, &callback_token);
  }
  EXPECT_EQ(seen, c.callbacks);

  if (c.released.empty()) {
    EXPECT_TRUE(released.empty()) << "the plug-in released a list it was never handed";
    return;
  }
  ASSERT_EQ(released.size(), 1u) << "each list handed to the plug-in is released exactly once";
  std::vector<SeenAddress> entries;
  for (const ReleasedEntry &entry : released[0]) entries.push_back(entry.seen);
  EXPECT_EQ(entries, c.released);
  // The addresses the callback saw are the ones of the list released.
  ASSERT_LE(callback_calls.size(), released[0].size());
  for (size_t i = 0; i < callback_calls.size(); ++i) {
    EXPECT_EQ(callback_calls[i].address, released[0][i].address) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LookupOutcome, ::testing::ValuesIn(kLookupCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

// SPDX-License-Identifier: MIT
// lookup_from_cache end to end on the built-in paths, inside a private mount
// namespace whose /var/quellordix is a throwaway folder and whose /etc/hosts
// is test_hosts. open and getaddrinfo are wrapped at link time in this binary,
// so each case also shows which cache files were opened and what the resolver
// was asked.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "cachefiles/cachefiles.h"
#include "cachefiles/layout.h"
#include "testing/fixtures/cachefiles_test_files.h"
#include "testing/seams/open_seam.h"
#include "testing/seams/resolve_seam.h"
#include "testing/state_dir.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

constexpr char kRealmPath[] = "/var/quellordix//kset.dc.alpha";
constexpr char kDomainPath[] = "/var/quellordix//kset.domain";
constexpr char kDomainControllerPath[] = "/var/quellordix//kset.domaincontroller";

const std::string kRealmFile = zel_test::realm_file("alpha");
const std::string kDomainFile(cache_layout::kDomainFileName);
const std::string kDomainControllerFile(cache_layout::kDomainControllerFileName);
constexpr char kRealmText[] = "KDC:kdc.alpha.test,\nKPASSWD:kpasswd.alpha.test,\n";

// Addresses test_hosts gives the names above, on the service's port.
const std::vector<std::string> kKdcAnswer = {"127.0.10.1:88", "127.0.10.2:88"};
const std::vector<std::string> kKpasswdAnswer = {"127.0.10.3:464"};
const std::vector<std::string> kControllerKdcAnswer = {"127.0.10.5:88"};
const std::vector<std::string> kControllerKpasswdAnswer = {"127.0.10.5:464"};

struct CacheFile {
  std::string name;  // relative to /var/quellordix
  std::string content;
  mode_t mode = 0644;
};

// The agent's own domain, written as the realm in other case, and its
// controller: a set-up that answers whenever the domain files are consulted.
const CacheFile kDomainAlpha = {kDomainFile, "Alpha"};
const CacheFile kController = {kDomainControllerFile, "dc.alpha.test"};

std::string padded(const std::string &text, size_t size) {
  return text + std::string(size - text.size(), 'x');
}

// A realm of 300 characters, and what it is looked up as: its first 255
// characters, lowered.
const std::string kLongRealm = std::string(200, 'Q') + std::string(100, 'Z');
const std::string kLongRealmCut = std::string(200, 'q') + std::string(55, 'z');

struct Answer {
  krb5_error_code code;
  bool list_empty;
  std::vector<std::string> endpoints;  // "address:port", one per entry
  std::vector<int> families;
  std::vector<int> socket_types;
  std::vector<std::string> opened;
  std::vector<resolve_seam::Question> questions;
};

// One lookup with the seams cleared first; the list is released here.
Answer look_up(const char *realm, int service_type, int32_t socket_type, int32_t family) {
  open_seam::clear();
  resolve_seam::clear();
  struct addrinfo untouched = {};
  struct addrinfo *list = &untouched;

  Answer answer{};
  answer.code = lookup_from_cache(realm, static_cast<enum locate_service_type>(service_type),
                                  socket_type, family, &list, nullptr);
  answer.list_empty = list == nullptr;
  answer.opened = open_seam::opened_paths();
  answer.questions = resolve_seam::questions();
  if (answer.code != 0 || list == nullptr || list == &untouched) return answer;
  for (const struct addrinfo *entry = list; entry != nullptr; entry = entry->ai_next) {
    answer.families.push_back(entry->ai_family);
    answer.socket_types.push_back(entry->ai_socktype);
    if (entry->ai_family != AF_INET) continue;
    const auto *address = reinterpret_cast<const struct sockaddr_in *>(entry->ai_addr);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    answer.endpoints.push_back(std::string(text) + ":" + std::to_string(ntohs(address->sin_port)));
  }
  freeaddrinfo(list);
  return answer;
}

// What an observer was told of one walk, and what the walk opened meanwhile.
struct Told {
  krb5_error_code code = 0;
  std::vector<std::string> tried;  // paths told as tried, in order
  std::vector<std::string> opened;
  int hosts_chosen = 0;
  int resolutions = 0;
};

Told &told_of(void *context) {
  return *static_cast<Told *>(context);
}

Told look_up_observed(const char *realm, int service_type) {
  Told told;
  const CacheLookupObserver observer = {
      &told,
      [](void *, const char *) {},
      [](void *context, const CacheFileStep *step) {
        if (step->tried != 0) told_of(context).tried.push_back(step->path);
      },
      [](void *, const char *, int32_t) {},
      [](void *context, const char *, CacheHostSource, CacheEntryFound, const char *, int32_t) {
        ++told_of(context).hosts_chosen;
      },
      [](void *context, int32_t, int32_t, krb5_error_code) { ++told_of(context).resolutions; },
  };
  open_seam::clear();
  struct addrinfo *list = nullptr;
  told.code = lookup_from_cache(realm, static_cast<enum locate_service_type>(service_type),
                                SOCK_DGRAM, AF_UNSPEC, &list, &observer);
  told.opened = open_seam::opened_paths();
  if (list != nullptr) freeaddrinfo(list);
  return told;
}

class Fallback : public cachefiles_test::StateDirTest {
 protected:
  static void write_all(const std::vector<CacheFile> &files) {
    for (const CacheFile &file : files) write_cache_file(file.name, file.content, file.mode);
  }
  // Everything a lookup for ALPHA could use, so that a case that must not
  // read a file shows it by answering nothing.
  static void write_every_file() {
    write_all({{kRealmFile, kRealmText}, kDomainAlpha, kController});
  }
};

struct FallbackCase {
  const char *name;
  std::vector<CacheFile> files;
  std::string realm;
  int service_type;
  int32_t family;  // the caller's; the answer is IPv4 whatever it is
  krb5_error_code expected;
  std::vector<std::string> endpoints;
  std::vector<std::string> opened;  // in order
};

// Failure messages name the case.
void PrintTo(const FallbackCase &c, std::ostream *os) {
  *os << c.name;
}

const FallbackCase kFallbackCases[] = {
    {"kdc_from_realm_file",
     {{kRealmFile, kRealmText}},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kKdcAnswer,
     {kRealmPath}},
    {"master_kdc_from_realm_file",
     {{kRealmFile, kRealmText}},
     "ALPHA",
     locate_service_master_kdc,
     AF_UNSPEC,
     0,
     kKdcAnswer,
     {kRealmPath}},
    {"kpasswd_from_realm_file",
     {{kRealmFile, kRealmText}},
     "ALPHA",
     locate_service_kpasswd,
     AF_UNSPEC,
     0,
     kKpasswdAnswer,
     {kRealmPath}},
    {"bare_host_serves_kpasswd",
     {{kRealmFile, "bare.alpha.test"}},
     "ALPHA",
     locate_service_kpasswd,
     AF_UNSPEC,
     0,
     {"127.0.10.4:464"},
     {kRealmPath}},
    {"ipv6_asked_ipv4_answered",
     {{kRealmFile, kRealmText}},
     "ALPHA",
     locate_service_kdc,
     AF_INET6,
     0,
     kKdcAnswer,
     {kRealmPath}},
    {"unresolvable_realm_file_host_decides",
     {{kRealmFile, "KDC:nowhere.invalid,"}, kDomainAlpha, kController},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     KRB5KDC_ERR_SERVER_NOMATCH,
     {},
     {kRealmPath}},
    {"realm_file_one_short_of_buffer_is_read",
     {{kRealmFile, padded("KDC:kdc.alpha.test,", 3135)}, kDomainAlpha, kController},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kKdcAnswer,
     {kRealmPath}},

    {"realm_file_absent",
     {kDomainAlpha, kController},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kControllerKdcAnswer,
     {kRealmPath, kDomainPath, kDomainControllerPath}},
    {"realm_file_empty",
     {{kRealmFile, ""}, kDomainAlpha, kController},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kControllerKdcAnswer,
     {kRealmPath, kDomainPath, kDomainControllerPath}},
    {"realm_file_as_long_as_buffer",
     {{kRealmFile, padded("KDC:kdc.alpha.test,", 3136)}, kDomainAlpha, kController},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kControllerKdcAnswer,
     {kRealmPath, kDomainPath, kDomainControllerPath}},
    {"realm_file_world_writable",
     {{kRealmFile, kRealmText, 0666}, kDomainAlpha, kController},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kControllerKdcAnswer,
     {kRealmPath, kDomainPath, kDomainControllerPath}},
    {"controller_for_master_kdc",
     {kDomainAlpha, kController},
     "ALPHA",
     locate_service_master_kdc,
     AF_UNSPEC,
     0,
     kControllerKdcAnswer,
     {kRealmPath, kDomainPath, kDomainControllerPath}},
    {"controller_for_kpasswd",
     {kDomainAlpha, kController},
     "ALPHA",
     locate_service_kpasswd,
     AF_UNSPEC,
     0,
     kControllerKpasswdAnswer,
     {kRealmPath, kDomainPath, kDomainControllerPath}},
    {"controller_unresolvable",
     {kDomainAlpha, {kDomainControllerFile, "nowhere.invalid"}},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     KRB5KDC_ERR_SERVER_NOMATCH,
     {},
     {kRealmPath, kDomainPath, kDomainControllerPath}},
    {"domain_with_trailing_newline",
     {{kDomainFile, "Alpha\n"}, kController},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     KRB5_PLUGIN_NO_HANDLE,
     {},
     {kRealmPath, kDomainPath}},
    {"domain_of_another_realm",
     {{kDomainFile, "Beta"}, kController},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     KRB5_PLUGIN_NO_HANDLE,
     {},
     {kRealmPath, kDomainPath}},
    {"controller_file_absent",
     {kDomainAlpha},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     KRB5_PLUGIN_NO_HANDLE,
     {},
     {kRealmPath, kDomainPath, kDomainControllerPath}},
    {"no_files",
     {},
     "ALPHA",
     locate_service_kdc,
     AF_UNSPEC,
     KRB5_PLUGIN_NO_HANDLE,
     {},
     {kRealmPath, kDomainPath}},

    {"long_realm_cut_for_path_and_domain",
     {{kDomainFile, std::string(200, 'Q') + std::string(55, 'Z')}, kController},
     kLongRealm,
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kControllerKdcAnswer,
     {"/var/quellordix//kset.dc." + kLongRealmCut, kDomainPath, kDomainControllerPath}},
    {"long_realm_whole_matches_no_domain",
     {{kDomainFile, kLongRealm}, kController},
     kLongRealm,
     locate_service_kdc,
     AF_UNSPEC,
     KRB5_PLUGIN_NO_HANDLE,
     {},
     {"/var/quellordix//kset.dc." + kLongRealmCut, kDomainPath}},
    // A file stands where the slash would lead; it must not be read.
    {"realm_with_slash_has_no_realm_file",
     {{zel_test::realm_file("alpha/b"), kRealmText}, {kDomainFile, "ALPHA/B"}, kController},
     "ALPHA/B",
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kControllerKdcAnswer,
     {kDomainPath, kDomainControllerPath}},
};

// Tests that each run one row of a case table.
class FallbackCaseTest : public Fallback {
 protected:
  // Writes the case's files, looks its realm up and checks the whole answer.
  static void expect_case(const FallbackCase &c) {
    write_all(c.files);

    const Answer answer = look_up(c.realm.c_str(), c.service_type, SOCK_DGRAM, c.family);

    EXPECT_EQ(answer.code, c.expected);
    EXPECT_EQ(answer.list_empty, c.expected != 0);
    EXPECT_THAT(answer.endpoints, UnorderedElementsAreArray(c.endpoints));
    EXPECT_THAT(answer.families, ::testing::Each(AF_INET));
    EXPECT_THAT(answer.socket_types, ::testing::Each(SOCK_DGRAM));
    EXPECT_THAT(answer.opened, ElementsAreArray(c.opened));
    EXPECT_EQ(answer.questions.size(), c.expected == KRB5_PLUGIN_NO_HANDLE ? 0u : 1u);

    // Watched, the walk is the same one, and each file is opened only once:
    // what the observer learns comes from the read itself.
    const Told told = look_up_observed(c.realm.c_str(), c.service_type);
    EXPECT_EQ(told.code, c.expected);
    EXPECT_THAT(told.opened, ElementsAreArray(c.opened));
    EXPECT_THAT(told.tried, ElementsAreArray(c.opened));
    const int expected_hosts = c.expected == KRB5_PLUGIN_NO_HANDLE ? 0 : 1;
    EXPECT_EQ(told.hosts_chosen, expected_hosts);
    EXPECT_EQ(told.resolutions, expected_hosts);
  }
};

class FallbackTable : public FallbackCaseTest,
                      public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(FallbackTable, AnswersFromTheRightFile) {
  expect_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, FallbackTable, ::testing::ValuesIn(kFallbackCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Realms whose case the host's locale would change. In Turkish 'I' lowers to
// the dotless i (0xFD in ISO-8859-9; as a lone byte in UTF-8 it stays 'I'),
// and 0xC7 and 0xE7 are upper and lower c-cedilla in ISO-8859-9. The agent
// names its files in the C locale, so every host locale must open the same
// path and match the domain the same way.
const std::string kCedillaRealm = "\xC7" + std::string("AY.TEST");
const std::string kCedillaLowered = "\xC7" + std::string("ay.test");
const std::string kCedillaOtherCase = "\xE7" + std::string("ay.test");
const std::string kCedillaRealmPath = "/var/quellordix//kset.dc." + kCedillaLowered;

const FallbackCase kCaseRuleCases[] = {
    {"realm_with_i_opens_the_c_lowered_path",
     {{zel_test::realm_file("quiz.test"), kRealmText}},
     "QUIZ.TEST",
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kKdcAnswer,
     {"/var/quellordix//kset.dc.quiz.test"}},
    {"realm_with_i_matches_the_domain",
     {{kDomainFile, "Quiz.Test"}, kController},
     "QUIZ.TEST",
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kControllerKdcAnswer,
     {"/var/quellordix//kset.dc.quiz.test", kDomainPath, kDomainControllerPath}},
    {"byte_above_127_keeps_its_value_in_the_path",
     {{zel_test::realm_file(kCedillaLowered), kRealmText}},
     kCedillaRealm,
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kKdcAnswer,
     {kCedillaRealmPath}},
    {"byte_above_127_matches_the_domain_by_value",
     {{kDomainFile, kCedillaLowered}, kController},
     kCedillaRealm,
     locate_service_kdc,
     AF_UNSPEC,
     0,
     kControllerKdcAnswer,
     {kCedillaRealmPath, kDomainPath, kDomainControllerPath}},
    {"byte_above_127_in_other_case_is_another_domain",
     {{kDomainFile, kCedillaOtherCase}, kController},
     kCedillaRealm,
     locate_service_kdc,
     AF_UNSPEC,
     KRB5_PLUGIN_NO_HANDLE,
     {},
     {kCedillaRealmPath, kDomainPath}},
};

// The host's locale for the whole test, as a host such as kinit sets it
// with setlocale(LC_ALL, ""); the C locale again afterwards.
class HostLocale : public FallbackCaseTest,
                   public ::testing::WithParamInterface<std::tuple<const char *, FallbackCase>> {
 protected:
  void SetUp() override {
    FallbackCaseTest::SetUp();
    const char *name = std::get<0>(GetParam());
    setenv("LOCPATH", ZEL_TEST_LOCALE_DIR, 1);
    if (setlocale(LC_ALL, name) == nullptr) {
      if (!ZEL_HAVE_LOCALEDEF) {
        GTEST_SKIP() << "localedef is absent (the locales package): no " << name;
      }
      FAIL() << name << " is not in " << ZEL_TEST_LOCALE_DIR;
    }
    // Without a locale whose own rules differ the cases would show nothing.
    if (strcmp(name, "C") != 0) {
      ASSERT_NE(tolower('I'), 'i') << name;
    }
  }
  void TearDown() override {
    setlocale(LC_ALL, "C");
    FallbackCaseTest::TearDown();
  }
};

TEST_P(HostLocale, CaseFollowsTheCRules) {
  expect_case(std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostLocale,
                         ::testing::Combine(::testing::Values("C", "tr_TR.UTF-8",
                                                              "tr_TR.ISO-8859-9"),
                                            ::testing::ValuesIn(kCaseRuleCases)),
                         [](const auto &info) {
                           std::string name = std::get<0>(info.param);
                           for (char &c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name + "_" + std::get<1>(info.param).name;
                         });

TEST_F(Fallback, NullRealmLeavesListUntouched) {
  write_every_file();
  struct addrinfo untouched = {};
  struct addrinfo *list = &untouched;
  open_seam::clear();

  EXPECT_EQ(lookup_from_cache(nullptr, locate_service_kdc, SOCK_DGRAM, AF_INET, &list, nullptr),
            KRB5KDC_ERR_SERVER_NOMATCH);
  EXPECT_EQ(list, &untouched);
  EXPECT_THAT(open_seam::opened_paths(), IsEmpty());
}

TEST_F(Fallback, NullListIsFour) {
  write_every_file();
  open_seam::clear();

  EXPECT_EQ(lookup_from_cache("ALPHA", locate_service_kdc, SOCK_DGRAM, AF_INET, nullptr, nullptr),
            4);
  EXPECT_THAT(open_seam::opened_paths(), IsEmpty());
}

TEST_F(Fallback, NullRealmAndNullListIsNoMatch) {
  EXPECT_EQ(lookup_from_cache(nullptr, locate_service_kdc, SOCK_DGRAM, AF_INET, nullptr, nullptr),
            KRB5KDC_ERR_SERVER_NOMATCH);
}

class UnservedType : public Fallback, public ::testing::WithParamInterface<int> {};

TEST_P(UnservedType, NoMatchBeforeAnyFileIsRead) {
  write_every_file();

  const Answer answer = look_up("ALPHA", GetParam(), SOCK_DGRAM, AF_INET);

  EXPECT_EQ(answer.code, KRB5KDC_ERR_SERVER_NOMATCH);
  EXPECT_TRUE(answer.list_empty);
  EXPECT_THAT(answer.opened, IsEmpty());
  EXPECT_THAT(answer.questions, IsEmpty());
}

// 0, kadmin, krb524, the first value past kpasswd, and one that the
// enumeration's C++ type cannot hold, as a newer C host may pass.
INSTANTIATE_TEST_SUITE_P(Types, UnservedType,
                         ::testing::Values(0, locate_service_kadmin, locate_service_krb524, 6, 258),
                         [](const auto &info) { return "type_" + std::to_string(info.param); });

class SocketType : public Fallback, public ::testing::WithParamInterface<int32_t> {};

// The resolver sees IPv4, the caller's socket type and nothing else.
TEST_P(SocketType, ReachesTheHintsUnchanged) {
  write_all({{kRealmFile, kRealmText}});

  const Answer answer = look_up("ALPHA", locate_service_kdc, GetParam(), AF_UNSPEC);

  ASSERT_EQ(answer.code, 0);
  EXPECT_THAT(answer.socket_types, ::testing::Each(GetParam()));
  EXPECT_THAT(answer.endpoints, UnorderedElementsAreArray(kKdcAnswer));
  ASSERT_EQ(answer.questions.size(), 1u);
  const resolve_seam::Question &question = answer.questions[0];
  EXPECT_EQ(question.host, "kdc.alpha.test");
  EXPECT_EQ(question.service, "88");
  ASSERT_TRUE(question.has_hints);
  EXPECT_EQ(question.hints.ai_family, AF_INET);
  EXPECT_EQ(question.hints.ai_socktype, GetParam());
  EXPECT_EQ(question.hints.ai_flags, 0);
  EXPECT_EQ(question.hints.ai_protocol, 0);
}

INSTANTIATE_TEST_SUITE_P(Types, SocketType, ::testing::Values(SOCK_STREAM, SOCK_DGRAM),
                         [](const auto &info) {
                           return std::string(info.param == SOCK_STREAM ? "stream" : "datagram");
                         });

// Restores the process-wide size whichever way a test ends.
class BufferSizeOverride {
 public:
  explicit BufferSizeOverride(uint64_t size) : saved_(cache_file_buffer_size) {
    cache_file_buffer_size = size;
  }
  ~BufferSizeOverride() { cache_file_buffer_size = saved_; }
  BufferSizeOverride(const BufferSizeOverride &) = delete;
  BufferSizeOverride &operator=(const BufferSizeOverride &) = delete;

 private:
  uint64_t saved_;
};

// The per-realm buffer is sized when the lookup runs, not when it was built:
// a file of 4000 bytes is too long for the built-in size and fits a buffer of
// 5000 (a sanitizer build catches a buffer that kept the built-in size while
// only the read followed the change).
TEST_F(Fallback, RealmBufferSizedAtCallTime) {
  write_all({{kRealmFile, padded("KDC:kdc.alpha.test,", 4000)}, kDomainAlpha, kController});
  {
    BufferSizeOverride larger(5000);
    EXPECT_THAT(look_up("ALPHA", locate_service_kdc, SOCK_DGRAM, AF_INET).endpoints,
                UnorderedElementsAreArray(kKdcAnswer));
  }
  EXPECT_THAT(look_up("ALPHA", locate_service_kdc, SOCK_DGRAM, AF_INET).endpoints,
              UnorderedElementsAreArray(kControllerKdcAnswer));
}

// The buffer lives on the host's stack: a size past the limit is taken as the
// limit, so a file that fits it is still read, and one that does not is too
// long, as with any size; no room at all sends the lookup to the domain
// files.
struct BufferSizeCase {
  const char *name;
  uint64_t buffer_size;
  size_t file_size;
  bool realm_file_answers;
};

// Failure messages name the case; gtest would otherwise print its bytes,
// padding included.
void PrintTo(const BufferSizeCase &c, std::ostream *os) {
  *os << c.name;
}

class RealmBufferBound : public Fallback, public ::testing::WithParamInterface<BufferSizeCase> {};

TEST_P(RealmBufferBound, SizeIsBounded) {
  const BufferSizeCase &c = GetParam();
  write_all({{kRealmFile, padded("KDC:kdc.alpha.test,", c.file_size)}, kDomainAlpha, kController});
  BufferSizeOverride size(c.buffer_size);
  EXPECT_THAT(look_up("ALPHA", locate_service_kdc, SOCK_DGRAM, AF_INET).endpoints,
              UnorderedElementsAreArray(c.realm_file_answers ? kKdcAnswer : kControllerKdcAnswer));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealmBufferBound,
                         ::testing::Values(BufferSizeCase{"huge_fits", UINT64_MAX, 5000, true},
                                           BufferSizeCase{"huge_too_long", UINT64_MAX, 70000,
                                                          false},
                                           BufferSizeCase{"zero", 0, 100, false}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

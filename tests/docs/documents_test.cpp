// SPDX-License-Identifier: MIT
// What the man pages and the README state of the services and of the
// verified open, checked against support/services.h and safefile/safefile.h,
// so that a changed port, a new service or a new status cannot leave a
// document behind.
#include <dirent.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "safefile/safefile.h"
#include "support/services.h"

namespace {

const std::string kExplainPage = "explain/zel-locator-explain.8";
const std::string kPluginPage = "locator/zel_srv_locator.8";
const std::string kReadme = "README.md";

std::string read_document(const std::string &name) {
  std::ifstream file(std::string(ZEL_SOURCE_DIR) + "/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) ADD_FAILURE() << "cannot read " << name;
  return text.str();
}

// Running text: roff's line breaks are spaces there.
std::string joined(std::string text) {
  for (char &c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

// The text between opening and the first closing after it, or "" when
// opening is not there.
std::string between(const std::string &text, const std::string &opening,
                    const std::string &closing) {
  const size_t start = text.find(opening);
  if (start == std::string::npos) return "";
  const size_t from = start + opening.size();
  return text.substr(from, text.find(closing, from) - from);
}

std::set<int> table_ports() {
  std::set<int> ports;
  for (const services::ServiceRow &row : services::kServices) ports.insert(row.port);
  return ports;
}

TEST(Documents, ExplainSynopsisListsEveryService) {
  std::string list;
  std::string readme_list;
  for (const services::ServiceRow &row : services::kServices) {
    list += list.empty() ? ".RB [ " : " | ";
    list += row.name;
    readme_list += (readme_list.empty() ? "[" : "|") + std::string(row.name);
  }
  EXPECT_NE(read_document(kExplainPage).find("\n" + list + " ]\n"), std::string::npos)
      << "the synopsis must end in: " << list << " ]";
  // The README gives the command's synopsis too.
  readme_list += "]";
  EXPECT_NE(read_document(kReadme).find(readme_list), std::string::npos)
      << "the README must name the command with " << readme_list;
}

// The plug-in page's Services list is the table, row for row, and nothing
// after it.
TEST(Documents, PluginPageListsEveryServiceWithEntryAndPort) {
  std::string rows;
  for (const services::ServiceRow &row : services::kServices) {
    rows += ".TP\n.B " + std::string(row.name) + "\n.BR " + row.key + " ,\nport " +
            std::to_string(row.port) + "\n";
  }
  const std::string page = read_document(kPluginPage);
  const std::string listed = between(page, "resolved on:\n", "\n.S");
  EXPECT_EQ(listed + "\n", rows);
}

TEST(Documents, EveryPortNamedIsAServicePort) {
  const std::set<int> ports = table_ports();
  const std::regex port_word(R"((?:port |127\.0\.0\.1:)(\d+))");
  for (const std::string &name : {kExplainPage, kPluginPage, kReadme}) {
    const std::string text = joined(read_document(name));
    for (auto match = std::sregex_iterator(text.begin(), text.end(), port_word);
         match != std::sregex_iterator(); ++match) {
      EXPECT_TRUE(ports.contains(std::stoi((*match)[1]))) << name << ": " << match->str();
    }
  }
}

TEST(Documents, EveryEntryKeyNamedIsAServiceKey) {
  std::set<std::string> keys;
  for (const services::ServiceRow &row : services::kServices) keys.insert(row.key);
  for (const std::string &key : keys) {
    EXPECT_NE(read_document(kExplainPage).find("\n.B " + key + "\n"), std::string::npos) << key;
  }
  const std::regex key_word(R"((?:\.BR? |`)([A-Z_]+:)[ ,`\n])");
  for (const std::string &name : {kExplainPage, kPluginPage, kReadme}) {
    const std::string text = read_document(name);
    for (auto match = std::sregex_iterator(text.begin(), text.end(), key_word);
         match != std::sregex_iterator(); ++match) {
      EXPECT_TRUE(keys.contains((*match)[1])) << name << ": " << match->str();
    }
  }
}

// For each status: the words explain's page gives for the refusal (null: it
// prints no reason of its own) and the trust rule that both pages state
// (null: no rule refuses with it). Status order; a status the header gains
// leaves a row of zeros, which fails below.
struct StatusWords {
  SafeFileStatus status;
  const char *reason;
  const char *rule;
};

constexpr std::array<StatusWords, SAFE_STATUS_COUNT> kStatusWords = {{
    {SAFE_OK, nullptr, nullptr},
    {SAFE_NOT_FOUND, "missing", nullptr},
    {SAFE_BAD_OWNER, "owner's user id", "owned by a user id from 0 to "},
    {SAFE_WORLD_WRITABLE, "writable by others", "not writable by others"},
    {SAFE_ACCESS_DENIED, "permission denied", nullptr},
    {SAFE_IS_SYMLINK, "a symbolic link", "not a symbolic link"},
    {SAFE_MULTIPLE_LINKS, "more than one hard link", "a single link"},
    {SAFE_INVALID, nullptr, nullptr},
    {SAFE_EXISTS, nullptr, nullptr},
    {SAFE_NOT_REGULAR, "not a regular file", "a regular file"},
    {SAFE_WOULD_BLOCK, nullptr, nullptr},
    {SAFE_OTHER, nullptr, nullptr},
}};

constexpr bool every_status_has_its_row() {
  for (size_t i = 0; i < kStatusWords.size(); ++i) {
    if (static_cast<size_t>(kStatusWords[i].status) != i) return false;
  }
  return true;
}
static_assert(every_status_has_its_row(), "every SafeFileStatus needs its row, in order");

TEST(Documents, ExplainPageListsEveryRefusalReason) {
  std::string reasons;
  for (const StatusWords &row : kStatusWords) {
    if (row.reason == nullptr) continue;
    if (!reasons.empty()) reasons += ", ";
    reasons += row.reason;
  }
  EXPECT_EQ(between(joined(read_document(kExplainPage)), "status by name with the reason (", ")"),
            reasons);
}

// A program reading the JSON learns the status names from the page: every
// name of the header, in its order.
TEST(Documents, ExplainPageNamesEveryStatus) {
#define STATUS_NAME(name, value) "\\(dq" #name "\\(dq",
  const std::vector<std::string> names = {SAFE_FILE_STATUSES(STATUS_NAME)};
#undef STATUS_NAME
  std::string listed;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) listed += i + 1 == names.size() ? " and " : ", ";
    listed += names[i];
  }
  EXPECT_EQ(between(joined(read_document(kExplainPage)), "status by name, one of ", ";"), listed);
}

TEST(Documents, BothPagesStateEveryTrustRule) {
  for (const std::string &name : {kExplainPage, kPluginPage}) {
    const std::string rules = between(joined(read_document(name)), "only when it is", ".");
    ASSERT_FALSE(rules.empty()) << name << " states no trust rule";
    for (const StatusWords &row : kStatusWords) {
      if (row.rule == nullptr) continue;
      std::string rule = row.rule;
      if (row.status == SAFE_BAD_OWNER) rule += std::to_string(SAFE_HIGHEST_TRUSTED_UID);
      EXPECT_NE(rules.find(rule), std::string::npos) << name << ": " << rule << "\nin: " << rules;
    }
  }
}

// The folders of the source tree below folder, as a reader of the README
// sees them: the build's own (build*, a package build's obj-*), the test
// packages install-deps fetches and version control's are no part of it.
std::vector<std::string> source_folders(const std::string &folder) {
  std::vector<std::string> names;
  DIR *dir = opendir((std::string(ZEL_SOURCE_DIR) + "/" + folder).c_str());
  if (dir == nullptr) {
    ADD_FAILURE() << "cannot list " << folder;
    return names;
  }
  while (const struct dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (entry->d_type != DT_DIR || name == "." || name == ".." || name == ".git" ||
        name.starts_with("build") || name.starts_with("obj-") || name == "test-debs")
      continue;
    names.push_back(name);
  }
  closedir(dir);
  return names;
}

// The README's table of folders, row by row.
std::string folder_table() {
  return between(read_document(kReadme), "| folder | what it holds |", "\n\n");
}

TEST(Documents, ReadmeTableListsEveryFolder) {
  const std::string table = folder_table();
  for (const std::string &name : source_folders("")) {
    EXPECT_NE(table.find("| `" + name + "/` |"), std::string::npos)
        << "README.md's folder table has no row for " << name << "/";
  }
  // Test folders are named in the tests/ row, or have a row of their own.
  const std::string tests_row = between(table, "| `tests/` |", "\n");
  for (const std::string &name : source_folders("tests")) {
    EXPECT_TRUE(tests_row.find("`" + name + "/`") != std::string::npos ||
                table.find("| `tests/" + name + "/` |") != std::string::npos)
        << "README.md's folder table does not name tests/" << name << "/";
  }
}

}  // namespace

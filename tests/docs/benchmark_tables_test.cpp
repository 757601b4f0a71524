// SPDX-License-Identifier: MIT
// The tables that bench/write_tables.sh writes into BENCHMARKS.md, against
// the harness's own cases: every block must be whole and stamped, so that a
// case the harness gains, a half-pasted block or a hand-made one shows here.
// The figures themselves are the script's to measure, not this test's.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/lookup_cases.h"

namespace {

const std::string kDocument = "BENCHMARKS.md";

std::string read_document() {
  std::ifstream file(std::string(ZEL_SOURCE_DIR) + "/" + kDocument);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) ADD_FAILURE() << "cannot read " << kDocument;
  return text.str();
}

struct Block {
  std::string platform;
  std::string text;
};

// Every block between its marker lines; a begin without its end fails.
std::vector<Block> blocks(const std::string &document) {
  std::vector<Block> found;
  const std::regex begin(R"(<!-- tables: (\S+) begin -->\n)");
  for (auto match = std::sregex_iterator(document.begin(), document.end(), begin);
       match != std::sregex_iterator(); ++match) {
    const std::string platform = (*match)[1];
    const size_t from = static_cast<size_t>(match->position() + match->length());
    const size_t to = document.find("<!-- tables: " + platform + " end -->", from);
    if (to == std::string::npos) {
      ADD_FAILURE() << "the block " << platform << " has no end marker";
      continue;
    }
    found.push_back({platform, document.substr(from, to - from)});
  }
  return found;
}

std::vector<std::string> cells(const std::string &line) {
  std::vector<std::string> row;
  std::istringstream in(line.substr(1));
  std::string cell;
  while (std::getline(in, cell, '|')) {
    const size_t first = cell.find_first_not_of(' ');
    const size_t last = cell.find_last_not_of(' ');
    row.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
  }
  return row;
}

// A table: its header's cells, and each row's cells, the divider left out.
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

std::vector<Table> tables(const std::string &text) {
  std::vector<Table> found;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.starts_with("|")) {
      inside = false;
      continue;
    }
    if (!inside) {
      found.push_back({cells(line), {}});
      inside = true;
    } else if (!line.starts_with("|---")) {
      found.back().rows.push_back(cells(line));
    }
  }
  return found;
}

std::string quoted(const std::string &name) {
  return "`" + name + "`";
}

// Every case the harness runs, as the tables name them.
std::set<std::string> harness_cases() {
  std::set<std::string> names;
  for (const LookupCase &lookup : kLookupCases) names.insert(quoted(lookup.name));
  for (const FloorCase &floor : kFloorCases) names.insert(quoted(floor.name));
  names.insert(quoted(kContextCase.name));
  names.insert(quoted(kContextCase.required));
  return names;
}

// Every path held to a floor, and that floor.
std::map<std::string, std::string> harness_floors() {
  std::map<std::string, std::string> floors;
  for (const FloorCase &floor : kFloorCases) floors[quoted(floor.floor_of)] = quoted(floor.name);
  floors[quoted(kContextCase.name)] = quoted(kContextCase.required);
  return floors;
}

TEST(BenchmarkTables, DocumentHoldsAtLeastOneBlock) {
  EXPECT_FALSE(blocks(read_document()).empty())
      << kDocument << " holds no block of bench/write_tables.sh";
}

TEST(BenchmarkTables, EveryBlockCarriesItsStamp) {
  struct StampLine {
    const char *key;
    const char *value;  // the pattern the rest of the line must match
  };
  const StampLine stamp[] = {
      {"commit", R"(`[0-9a-f]{7,40}(-dirty)?`)"},
      {"date", R"(\d{4}-\d\d-\d\d \d\d:\d\d to \d\d:\d\d UTC)"},
      {"platform", R"(.*, \w+, .+ \d.*, C library .*\d.*)"},
      {"load average",
       R"([0-9.]+ [0-9.]+ [0-9.]+ at the start, [0-9.]+ [0-9.]+ [0-9.]+ at the end.*)"},
      {"command", R"(`([^`]* )?bash bench/write_tables\.sh( [^`]*)?`)"},
  };
  for (const Block &block : blocks(read_document())) {
    for (const StampLine &line : stamp) {
      const std::regex pattern("(^|\n)- " + std::string(line.key) + ": " + line.value + "\n");
      EXPECT_TRUE(std::regex_search(block.text, pattern))
          << "the block " << block.platform << " lacks its " << line.key << " line";
    }
  }
}

// A table of cases names each case of the harness once and nothing else; a
// table of paths names each path held to a floor, with that floor.
TEST(BenchmarkTables, EveryTableHasARowForEveryCase) {
  const std::set<std::string> cases = harness_cases();
  const std::map<std::string, std::string> floors = harness_floors();
  for (const Block &block : blocks(read_document())) {
    int case_tables = 0;
    int path_tables = 0;
    for (const Table &table : tables(block.text)) {
      const std::string &kind = table.header.front();
      ASSERT_TRUE(kind == "case" || kind == "path")
          << "the block " << block.platform << " has a table of " << kind;
      (kind == "case" ? case_tables : path_tables)++;
      std::multiset<std::string> named;
      for (const auto &row : table.rows) {
        named.insert(row.front());
        if (kind == "path") {
          const auto floor = floors.find(row.front());
          EXPECT_TRUE(floor != floors.end() && row.size() > 1 && row[1] == floor->second)
              << block.platform << ": " << row.front() << " is not held to "
              << (row.size() > 1 ? row[1] : "a floor") << " in the harness";
        }
      }
      const std::string what = block.platform + ", table \"" + table.header.front() + " | " +
                               (table.header.size() > 1 ? table.header[1] : "") + "\"";
      if (kind == "case") {
        for (const std::string &name : cases) {
          EXPECT_EQ(named.count(name), 1U) << what << ": rows for " << name;
        }
      } else {
        for (const auto &[path, floor] : floors) {
          EXPECT_EQ(named.count(path), 1U) << what << ": rows for " << path;
        }
      }
      for (const std::string &name : named) {
        EXPECT_TRUE(cases.contains(name)) << what << ": " << name << " is no case of the harness";
      }
    }
    // Instructions are counted on every platform, qemu's included.
    EXPECT_GE(case_tables, 1) << "the block " << block.platform << " has no table of cases";
    EXPECT_GE(path_tables, 1) << "the block " << block.platform << " has no table of paths";
  }
}

}  // namespace

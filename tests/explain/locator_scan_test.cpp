// SPDX-License-Identifier: MIT
// Which objects in a plug-in folder count as locate plug-ins: real objects
// of this build, fed as bytes, since the Kerberos library of this process
// loads only objects of its own class.
#include "explain/locator_scan.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<unsigned char> object_bytes(const char *path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.empty()) ADD_FAILURE() << "cannot read " << path;
  return bytes;
}

bool defines(const std::vector<unsigned char> &bytes) {
  return elf_defines_service_locator(bytes.data(), bytes.size());
}

TEST(LocatorScan, FindsServiceLocatorInObjectsOfThisProcesssClass) {
  EXPECT_TRUE(defines(object_bytes(ZEL_PLUGIN_OBJECT))) << "this plug-in";
  EXPECT_TRUE(defines(object_bytes(ZEL_DECLINING_OBJECT))) << "another locate plug-in";
  EXPECT_FALSE(defines(object_bytes(ZEL_AGENT_OBJECT))) << "a library without the symbol";
}

TEST(LocatorScan, RefusesWhatTheLoaderWouldNotTake) {
  const std::vector<unsigned char> plugin = object_bytes(ZEL_PLUGIN_OBJECT);

  std::vector<unsigned char> other_class = plugin;
  other_class[EI_CLASS] = other_class[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
  EXPECT_FALSE(defines(other_class)) << "the other class";

  // The section headers sit at the end of the object.
  const std::vector<unsigned char> cut(plugin.begin(), plugin.begin() + plugin.size() / 2);
  EXPECT_FALSE(defines(cut)) << "cut short";

  std::vector<unsigned char> script(plugin.size(), '#');
  EXPECT_FALSE(defines(script)) << "no ELF object";
}

}  // namespace

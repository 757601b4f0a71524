// SPDX-License-Identifier: MIT
// The machine an ELF header names, read the way the loader reads it: the
// class byte, the byte order and the machine field, whatever else follows.
#include "explain/elf_identity.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace {

// The first bytes of a header: magic, class, data, and the machine number
// written in the header's own byte order.
std::vector<unsigned char> header(unsigned char elf_class, unsigned char data, uint16_t machine) {
  std::vector<unsigned char> bytes(sizeof(Elf32_Ehdr), 0);
  bytes[0] = ELFMAG0;
  bytes[1] = ELFMAG1;
  bytes[2] = ELFMAG2;
  bytes[3] = ELFMAG3;
  bytes[EI_CLASS] = elf_class;
  bytes[EI_DATA] = data;
  const auto low = static_cast<unsigned char>(machine & 0xff);
  const auto high = static_cast<unsigned char>(machine >> 8);
  bytes[18] = data == ELFDATA2MSB ? high : low;
  bytes[19] = data == ELFDATA2MSB ? low : high;
  return bytes;
}

struct Case {
  const char *what;
  std::vector<unsigned char> bytes;
  std::optional<ElfIdentity> expected;
};

TEST(ElfIdentity, ReadsClassAndMachineInTheHeadersByteOrder) {
  const std::array<Case, 6> cases = {{
      {"i386", header(ELFCLASS32, ELFDATA2LSB, EM_386), ElfIdentity{32, EM_386}},
      {"arm64", header(ELFCLASS64, ELFDATA2LSB, EM_AARCH64), ElfIdentity{64, EM_AARCH64}},
      {"s390x, big-endian", header(ELFCLASS64, ELFDATA2MSB, EM_S390), ElfIdentity{64, EM_S390}},
      {"no class", header(ELFCLASSNONE, ELFDATA2LSB, EM_386), std::nullopt},
      {"no byte order", header(ELFCLASS64, ELFDATANONE, EM_X86_64), std::nullopt},
      {"cut before the machine",
       {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, ELFCLASS64, ELFDATA2LSB},
       std::nullopt},
  }};
  for (const Case &c : cases) {
    EXPECT_EQ(elf_identity(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
  }
  std::vector<unsigned char> script(sizeof(Elf64_Ehdr), '#');
  EXPECT_EQ(elf_identity(script.data(), script.size()), std::nullopt) << "not an ELF object";
}

TEST(ElfIdentity, NamesMachinesByTheirDebianArchitecture) {
  EXPECT_EQ(machine_name({32, EM_386}), "i386, 32-bit");
  EXPECT_EQ(machine_name({64, EM_AARCH64}), "AArch64 (arm64), 64-bit");
  EXPECT_EQ(machine_name({64, 4242}), "machine 4242, 64-bit");
}

TEST(ElfIdentity, ReadsThisProgramsOwnHeader) {
  const std::optional<ElfIdentity> own = file_elf_identity("/proc/self/exe");
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->bits, static_cast<int>(sizeof(void *) * 8));
  EXPECT_EQ(file_elf_identity("/nonexistent/libquor.so.0"), std::nullopt);
}

}  // namespace

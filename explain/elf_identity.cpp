// SPDX-License-Identifier: MIT
#include "explain/elf_identity.h"

#include <elf.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <string_view>

#include "support/unique_fd.h"

namespace {

struct MachineName {
  uint16_t machine;
  std::string_view name;
};

// The machines Debian builds for, under the names its architectures use.
constexpr std::array<MachineName, 10> kMachines = {{
    {EM_386, "i386"},
    {EM_X86_64, "x86-64 (amd64)"},
    {EM_AARCH64, "AArch64 (arm64)"},
    {EM_ARM, "ARM (armhf, armel)"},
    {EM_PPC64, "64-bit PowerPC (ppc64el)"},
    {EM_S390, "IBM Z (s390x)"},
    {EM_RISCV, "RISC-V (riscv64)"},
    {EM_MIPS, "MIPS (mips64el)"},
    {EM_LOONGARCH, "LoongArch (loong64)"},
    {EM_PPC, "PowerPC (powerpc)"},
}};

// The header's machine field sits at the same place in both classes.
constexpr size_t kMachineOffset = offsetof(Elf32_Ehdr, e_machine);
// One offset can serve both classes only while this holds; the field is read before any
// class-specific layout matters.
static_assert(kMachineOffset == offsetof(Elf64_Ehdr, e_machine));

}  // namespace

std::optional<ElfIdentity> elf_identity(const unsigned char *bytes, size_t size) {
  // The machine field starts at byte 18, so at least 20 bytes are needed; that also covers the
  // class and data bytes read below.
  if (size < kMachineOffset + 2 || memcmp(bytes, ELFMAG, SELFMAG) != 0) return {};
  ElfIdentity identity;
  switch (bytes[EI_CLASS]) {
    case ELFCLASS32:
      identity.bits = 32;
      break;
    case ELFCLASS64:
      identity.bits = 64;
      break;
    default:
      return {};
  }
  // The two bytes are joined in the order the object declares, not this host's: 3e 00 in a
  // little-endian object gives 62, and 00 16 in a big-endian one gives 22.
  const unsigned first = bytes[kMachineOffset];
  const unsigned second = bytes[kMachineOffset + 1];
  switch (bytes[EI_DATA]) {
    case ELFDATA2LSB:
      identity.machine = static_cast<uint16_t>(first | second << 8);
      break;
    case ELFDATA2MSB:
      identity.machine = static_cast<uint16_t>(first << 8 | second);
      break;
    default:
      return {};
  }
  return identity;
}

std::optional<ElfIdentity> file_elf_identity(const std::string &path) {
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return {};
  unsigned char header[sizeof(Elf64_Ehdr)] = {};
  // A short read is passed on with its true length, and elf_identity refuses it when the machine
  // field is not covered.
  const ssize_t got = read(fd.get(), header, sizeof header);
  if (got <= 0) return {};
  return elf_identity(header, static_cast<size_t>(got));
}

std::string machine_name(const ElfIdentity &identity) {
  // The number stands unless a row matches. The bits are added apart because one machine can occur
  // in both classes: 62 with 32 bits gives "x86-64 (amd64), 32-bit".
  std::string name = "machine " + std::to_string(identity.machine);
  for (const MachineName &row : kMachines) {
    if (row.machine == identity.machine) name = std::string(row.name);
  }
  return name + ", " + std::to_string(identity.bits) + "-bit";
}

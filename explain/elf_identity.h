// SPDX-License-Identifier: MIT
// Which machine an ELF object is built for, from its header alone: a
// library of the right name but another architecture (the other half of a
// Multi-Arch pair) is passed over by the loader with the same message as a
// missing one.
#ifndef EXPLAIN_ELF_IDENTITY_H
#define EXPLAIN_ELF_IDENTITY_H

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>

struct ElfIdentity {
  int bits = 0;  // 32 or 64
  uint16_t machine = 0;

  bool operator==(const ElfIdentity &) const = default;
};

// The identity in an ELF header's first size bytes; none when they are no
// ELF header. Pure, so that any bytes may be fed to it.
std::optional<ElfIdentity> elf_identity(const unsigned char *bytes, size_t size);

// The identity of the object at path; none when it cannot be read or is no
// ELF object.
std::optional<ElfIdentity> file_elf_identity(const std::string &path);

// "AArch64, 64-bit", for a person; the number for a machine not named here.
std::string machine_name(const ElfIdentity &identity);

#endif  // EXPLAIN_ELF_IDENTITY_H

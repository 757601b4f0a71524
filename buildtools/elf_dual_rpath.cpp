// SPDX-License-Identifier: MIT
// Post-link step for the plug-in: the agent's packaging expects its library
// directory as both RPATH and RUNPATH, but the linker writes only one of the
// two. The plug-in is linked with RPATH and a DT_AUXILIARY placeholder that
// points at the same string; this tool turns the placeholder into RUNPATH.
// It runs on the build machine and edits objects for any target, so it reads
// 32- and 64-bit files of either byte order whatever its own host is.
//
// Usage: elf_dual_rpath FILE. Exits non-zero, leaving FILE unchanged and
// saying what it found instead, when FILE is not an ELF object with that pair
// of entries.
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "support/unique_fd.h"

namespace {

// The layouts of one ELF class, straight from the system's definitions.
struct Elf32Layout {
  using Ehdr = Elf32_Ehdr;
  using Phdr = Elf32_Phdr;
  using Shdr = Elf32_Shdr;
  using Dyn = Elf32_Dyn;
};
struct Elf64Layout {
  using Ehdr = Elf64_Ehdr;
  using Phdr = Elf64_Phdr;
  using Shdr = Elf64_Shdr;
  using Dyn = Elf64_Dyn;
};

struct ByteOrderRow {
  unsigned char ident;
  std::endian order;
};
constexpr std::array<ByteOrderRow, 2> kByteOrders = {{
    {ELFDATA2LSB, std::endian::little},
    {ELFDATA2MSB, std::endian::big},
}};

// The one change to make: the placeholder's tag bytes, in the file's order.
struct TagEdit {
  uint64_t offset;
  size_t size;
  std::array<unsigned char, sizeof(Elf64_Sxword)> bytes;
};

// Converts a field between the file's byte order and the host's; the same
// swap serves both directions.
template <typename T>
T in_order(T value, std::endian file_order) {
  if (file_order == std::endian::native) return value;
  std::array<unsigned char, sizeof(T)> raw = {};
  memcpy(raw.data(), &value, sizeof value);
  std::reverse(raw.begin(), raw.end());
  memcpy(&value, raw.data(), sizeof value);
  return value;
}

// True when length bytes from offset lie inside a file of size bytes; the
// offsets come from the file itself, so the sum must not overflow.
bool inside(uint64_t offset, uint64_t length, size_t size) {
  return offset <= size && length <= size - offset;
}

// Copies a record out of the file, which guarantees neither its alignment
// nor, before the bounds check, its presence.
template <typename Record>
Record record_at(const std::vector<unsigned char> &bytes, uint64_t offset) {
  Record record = {};
  memcpy(&record, bytes.data() + offset, sizeof record);
  return record;
}

std::string hex(uint64_t value) {
  std::array<char, 19> text = {};
  snprintf(text.data(), text.size(), "%#llx", static_cast<unsigned long long>(value));
  return text.data();
}

// The first few bytes as hex, to say what a file that is not ELF starts with.
std::string leading_bytes(const std::vector<unsigned char> &bytes) {
  if (bytes.empty()) return "it is empty";
  std::string text = "it starts with";
  for (size_t i = 0; i < std::min<size_t>(bytes.size(), SELFMAG); ++i) {
    std::array<char, 4> byte = {};
    snprintf(byte.data(), byte.size(), " %02x", bytes[i]);
    text += byte.data();
  }
  return text;
}

// The section headers, where the file has them, are what the packaging
// tools read the dynamic entries through (the loader never does): they must
// name one dynamic section, at the place the program header gives. Returns
// 1 and sets *problem when they name another or more than one.
template <typename L>
int sections_agree(const std::vector<unsigned char> &bytes, std::endian order, uint64_t dynamic_at,
                   std::string *problem) {
  const auto ehdr = record_at<typename L::Ehdr>(bytes, 0);
  const uint64_t shoff = in_order(ehdr.e_shoff, order);
  const uint64_t shentsize = in_order(ehdr.e_shentsize, order);
  uint64_t shnum = in_order(ehdr.e_shnum, order);
  if (shoff == 0) return 0;
  if (shentsize != sizeof(typename L::Shdr) || !inside(shoff, shentsize, bytes.size())) {
    *problem = "section headers it cannot read (" + std::to_string(shentsize) +
               "-byte entries at " + hex(shoff) + ")";
    return 1;
  }
  // More sections than e_shnum holds: the first header's size counts them.
  if (shnum == 0) shnum = in_order(record_at<typename L::Shdr>(bytes, shoff).sh_size, order);
  if (!inside(shoff, shnum * shentsize, bytes.size())) {
    *problem =
        "truncated: its section headers end past its " + std::to_string(bytes.size()) + " bytes";
    return 1;
  }
  for (uint64_t i = 0; i < shnum; ++i) {
    const auto shdr = record_at<typename L::Shdr>(bytes, shoff + i * shentsize);
    if (in_order(shdr.sh_type, order) != SHT_DYNAMIC) continue;
    const uint64_t at = in_order(shdr.sh_offset, order);
    if (at != dynamic_at) {
      *problem = "its section headers put a dynamic section at " + hex(at) +
                 ", its PT_DYNAMIC program header at " + hex(dynamic_at);
      return 1;
    }
  }
  return 0;
}

// Finds the dynamic section through the program headers, which is what the
// dynamic loader reads. Only one that every reader finds the same way will
// do: the loader takes the last PT_DYNAMIC header and reads entries up to
// DT_NULL, so a second header, a size that is not whole entries or entries
// without DT_NULL would leave the loader reading other entries than the ones
// edited here. Sets *offset and *count, or *problem and returns 1.
template <typename L>
int dynamic_section(const std::vector<unsigned char> &bytes, std::endian order, uint64_t *offset,
                    uint64_t *count, std::string *problem) {
  *offset = 0;
  *count = 0;
  problem->clear();
  const size_t size = bytes.size();
  if (size < sizeof(typename L::Ehdr)) {
    *problem = "truncated: " + std::to_string(size) + " bytes, shorter than its " +
               std::to_string(sizeof(typename L::Ehdr)) + "-byte ELF header";
    return 1;
  }
  const auto ehdr = record_at<typename L::Ehdr>(bytes, 0);
  const uint64_t phoff = in_order(ehdr.e_phoff, order);
  const uint64_t phnum = in_order(ehdr.e_phnum, order);
  const uint64_t phentsize = in_order(ehdr.e_phentsize, order);
  if (phnum > 0 && phentsize != sizeof(typename L::Phdr)) {
    *problem = "program header entries of " + std::to_string(phentsize) + " bytes, expected " +
               std::to_string(sizeof(typename L::Phdr));
    return 1;
  }
  if (!inside(phoff, phnum * phentsize, size)) {
    *problem = "truncated: its program headers end past its " + std::to_string(size) + " bytes";
    return 1;
  }
  using Dyn = typename L::Dyn;
  uint64_t headers = 0;
  uint64_t at = 0;
  uint64_t length = 0;
  for (uint64_t i = 0; i < phnum; ++i) {
    const auto phdr = record_at<typename L::Phdr>(bytes, phoff + i * phentsize);
    if (in_order(phdr.p_type, order) != PT_DYNAMIC) continue;
    ++headers;
    at = in_order(phdr.p_offset, order);
    length = in_order(phdr.p_filesz, order);
  }
  if (headers == 0) {
    *problem = "no dynamic section (no PT_DYNAMIC program header)";
    return 1;
  }
  if (headers > 1) {
    *problem = std::to_string(headers) +
               " PT_DYNAMIC program headers, expected one: the loader would read another "
               "dynamic section than the one edited";
    return 1;
  }
  if (!inside(at, length, size)) {
    *problem = "truncated: its dynamic section ends past its " + std::to_string(size) + " bytes";
    return 1;
  }
  if (length % sizeof(Dyn) != 0) {
    *problem = "a dynamic section of " + std::to_string(length) + " bytes, not whole " +
               std::to_string(sizeof(Dyn)) + "-byte entries";
    return 1;
  }
  bool ended = false;
  for (uint64_t i = 0; i < length / sizeof(Dyn) && !ended; ++i) {
    ended = in_order(record_at<Dyn>(bytes, at + i * sizeof(Dyn)).d_tag, order) == DT_NULL;
  }
  if (!ended) {
    *problem = "no DT_NULL entry ends its dynamic section: the loader would read past it";
    return 1;
  }
  if (sections_agree<L>(bytes, order, at, problem) != 0) return 1;
  *offset = at;
  *count = length / sizeof(Dyn);
  return 0;
}

// Checks that the entries hold exactly one RPATH, one AUXILIARY placeholder
// on the same string and no RUNPATH, and describes the placeholder's new tag.
template <typename L>
int placeholder_edit(const std::vector<unsigned char> &bytes, std::endian order, TagEdit *edit,
                     std::string *problem) {
  *edit = {};
  uint64_t first = 0;
  uint64_t count = 0;
  if (dynamic_section<L>(bytes, order, &first, &count, problem) != 0) return 1;
  using Dyn = typename L::Dyn;
  int rpaths = 0;
  int placeholders = 0;
  uint64_t rpath_string = 0;
  uint64_t placeholder_string = 0;
  uint64_t placeholder_at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = first + i * sizeof(Dyn);
    const auto dyn = record_at<Dyn>(bytes, at);
    const auto tag = in_order(dyn.d_tag, order);
    if (tag == DT_NULL) break;
    if (tag == DT_RUNPATH) {
      *problem = "already has RUNPATH (has the tool run on it before?)";
      return 1;
    }
    if (tag == DT_RPATH) {
      ++rpaths;
      rpath_string = in_order(dyn.d_un.d_val, order);
    }
    if (tag == DT_AUXILIARY) {
      ++placeholders;
      placeholder_string = in_order(dyn.d_un.d_val, order);
      placeholder_at = at;
    }
  }
  if (rpaths != 1) {
    *problem = rpaths == 0 ? "no RPATH in its dynamic section"
                           : std::to_string(rpaths) + " RPATH entries, expected one";
    return 1;
  }
  if (placeholders != 1) {
    *problem = placeholders == 0
                   ? "has RPATH but no AUXILIARY placeholder"
                   : std::to_string(placeholders) + " AUXILIARY entries, expected one";
    return 1;
  }
  if (rpath_string != placeholder_string) {
    *problem = "RPATH and the AUXILIARY placeholder name different strings (at " +
               hex(rpath_string) + " and " + hex(placeholder_string) + " in the string table)";
    return 1;
  }
  const auto runpath = in_order(static_cast<decltype(Dyn::d_tag)>(DT_RUNPATH), order);
  edit->offset = placeholder_at + offsetof(Dyn, d_tag);
  edit->size = sizeof runpath;
  memcpy(edit->bytes.data(), &runpath, sizeof runpath);
  return 0;
}

// Reads the identification bytes and hands the rest to the layout they name.
int plan_edit(const std::vector<unsigned char> &bytes, TagEdit *edit, std::string *problem) {
  *edit = {};
  problem->clear();
  if (bytes.size() < SELFMAG || memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
    *problem = "not an ELF file: " + leading_bytes(bytes);
    return 1;
  }
  if (bytes.size() < EI_NIDENT) {
    *problem =
        "truncated: " + std::to_string(bytes.size()) + " bytes end inside its ELF identification";
    return 1;
  }
  const unsigned char data = bytes[EI_DATA];
  const auto *row = std::find_if(kByteOrders.begin(), kByteOrders.end(),
                                 [data](const ByteOrderRow &r) { return r.ident == data; });
  if (row == kByteOrders.end()) {
    *problem = "unknown ELF byte order " + std::to_string(data);
    return 1;
  }
  switch (bytes[EI_CLASS]) {
    case ELFCLASS32:
      return placeholder_edit<Elf32Layout>(bytes, row->order, edit, problem);
    case ELFCLASS64:
      return placeholder_edit<Elf64Layout>(bytes, row->order, edit, problem);
    default:
      *problem = "unknown ELF class " + std::to_string(bytes[EI_CLASS]);
      return 1;
  }
}

// The whole file, read through the descriptor that will write it.
int read_all(int fd, std::vector<unsigned char> *bytes) {
  bytes->clear();
  struct stat st = {};
  if (fstat(fd, &st) != 0) return -1;
  bytes->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t got =
        pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
    if (got < 0) return -1;
    if (got == 0) {
      errno = EIO;  // It shrank since fstat: nothing read can be trusted.
      return -1;
    }
    done += static_cast<size_t>(got);
  }
  return 0;
}

// Writes the new tag over the placeholder's and closes, reporting either's failure.
int write_edit(UniqueFd *fd, const TagEdit &edit) {
  const ssize_t written =
      pwrite(fd->get(), edit.bytes.data(), edit.size, static_cast<off_t>(edit.offset));
  if (written < 0) return -1;
  if (written != static_cast<ssize_t>(edit.size)) {
    errno = EIO;  // A torn tag is neither value: fail rather than succeed.
    return -1;
  }
  return close(fd->release());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const char *path = argv[1];
  UniqueFd fd(open(path, O_RDWR | O_CLOEXEC));
  std::vector<unsigned char> bytes;
  if (fd.get() < 0 || read_all(fd.get(), &bytes) != 0) {
    perror(path);
    return 1;
  }
  TagEdit edit = {};
  std::string problem;
  if (plan_edit(bytes, &edit, &problem) != 0) {
    fprintf(stderr, "%s: %s\n", path, problem.c_str());
    return 1;
  }
  if (write_edit(&fd, edit) != 0) {
    perror(path);
    return 1;
  }
  return 0;
}

// SPDX-License-Identifier: MIT
#include "explain/locator_scan.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "support/unique_fd.h"

namespace {

constexpr char kSymbol[] = "service_locator";

// Set by the build from the Kerberos library's version.
constexpr bool kAsksByName = ZEL_KRB5_ASKS_PLUGINS_BY_NAME != 0;

// The Kerberos library loads only objects of its own process's class: a
// 32-bit process skips a 64-bit object in its folder, and the other way.
constexpr unsigned char kOwnClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
using Header = ElfW(Ehdr);
using SectionHeader = ElfW(Shdr);
using Symbol = ElfW(Sym);

// A table of count entries of T at offset, wholly inside the object.
template <typename T>
const T *table_at(const unsigned char *bytes, size_t size, uint64_t offset, uint64_t count) {
  if (offset > size || count > (size - offset) / sizeof(T)) return nullptr;
  return reinterpret_cast<const T *>(bytes + offset);
}

// Whether one symbol table, with its string table, defines the symbol.
bool table_defines(const unsigned char *bytes, size_t size, const SectionHeader &symbols,
                   const SectionHeader &strings) {
  if (symbols.sh_entsize != sizeof(Symbol)) return false;
  const auto *syms =
      table_at<Symbol>(bytes, size, symbols.sh_offset, symbols.sh_size / sizeof(Symbol));
  const auto *names = table_at<char>(bytes, size, strings.sh_offset, strings.sh_size);
  if (syms == nullptr || names == nullptr) return false;
  for (uint64_t i = 0; i < symbols.sh_size / sizeof(Symbol); ++i) {
    const Symbol &sym = syms[i];
    if (sym.st_shndx == SHN_UNDEF || sym.st_name >= strings.sh_size) continue;
    const size_t room = strings.sh_size - sym.st_name;
    if (strnlen(names + sym.st_name, room) == sizeof kSymbol - 1 &&
        memcmp(names + sym.st_name, kSymbol, sizeof kSymbol - 1) == 0)
      return true;
  }
  return false;
}

struct Unmap {
  size_t size;
  void operator()(void *address) const { munmap(address, size); }
};

// The object at path, mapped read-only, when it is a regular file.
bool file_defines_service_locator(const std::string &path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat record = {};
  if (fd.get() < 0 || fstat(fd.get(), &record) != 0 || !S_ISREG(record.st_mode) ||
      record.st_size <= 0)
    return false;
  const auto size = static_cast<size_t>(record.st_size);
  void *address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (address == MAP_FAILED) return false;
  const std::unique_ptr<void, Unmap> mapping(address, Unmap{size});
  return elf_defines_service_locator(static_cast<const unsigned char *>(address), size);
}

}  // namespace

bool elf_defines_service_locator(const unsigned char *bytes, size_t size) {
  if (size < sizeof(Header) || memcmp(bytes, ELFMAG, SELFMAG) != 0 || bytes[EI_CLASS] != kOwnClass)
    return false;
  const auto *header = reinterpret_cast<const Header *>(bytes);
  if (header->e_shentsize != sizeof(SectionHeader)) return false;
  const auto *sections = table_at<SectionHeader>(bytes, size, header->e_shoff, header->e_shnum);
  if (sections == nullptr) return false;
  for (uint16_t i = 0; i < header->e_shnum; ++i) {
    // The dynamic symbol table is what the loader's dlsym looks in.
    if (sections[i].sh_type != SHT_DYNSYM || sections[i].sh_link >= header->e_shnum) continue;
    if (table_defines(bytes, size, sections[i], sections[sections[i].sh_link])) return true;
  }
  return false;
}

LocatorFolderFacts scan_locator_folder(const std::string &folder, const std::string &plugin_path) {
  LocatorFolderFacts facts;
  facts.folder = folder;
  struct stat ours = {};
  const bool ours_known = stat(plugin_path.c_str(), &ours) == 0;
  const std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return facts;
  facts.by_name = kAsksByName;
  while (const struct dirent *entry = readdir(dir.get())) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    const std::string path = folder + "/" + entry->d_name;
    if (!file_defines_service_locator(path)) continue;
    struct stat record = {};
    const bool is_ours = ours_known && stat(path.c_str(), &record) == 0 &&
                         record.st_dev == ours.st_dev && record.st_ino == ours.st_ino;
    facts.locators.push_back({path, is_ours});
  }
  // The folder's own order is readdir's, as read; names sort byte by byte,
  // so comparing whole paths of one folder is the same.
  if (facts.by_name) {
    std::sort(facts.locators.begin(), facts.locators.end(),
              [](const LocatorObject &a, const LocatorObject &b) { return a.path < b.path; });
  }
  return facts;
}

// SPDX-License-Identifier: MIT
// Post-link step for the plug-in: the agent's packaging expects its library
// directory as both RPATH and RUNPATH, but the linker writes only one of the
// two. The plug-in is linked with RPATH and a DT_AUXILIARY placeholder that
// points at the same string; this tool turns the placeholder into RUNPATH.
//
// Usage: elf_dual_rpath FILE. Exits non-zero, leaving FILE unchanged, when it
// is not a 64-bit little-endian ELF object with that pair of entries.
#include <elf.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

bool read_all(int fd, std::vector<unsigned char> &bytes) {
  struct stat st = {};
  if (fstat(fd, &st) != 0) return false;
  bytes.resize(static_cast<size_t>(st.st_size));
  return pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
}

// Finds the dynamic section's entries through the program headers, which is
// what the dynamic loader reads.
Elf64_Dyn *dynamic_entries(std::vector<unsigned char> &bytes, size_t *count) {
  if (bytes.size() < sizeof(Elf64_Ehdr)) return nullptr;
  auto *ehdr = reinterpret_cast<Elf64_Ehdr *>(bytes.data());
  if (memcmp(ehdr->e_ident, ELFMAG, SELFMAG) != 0 || ehdr->e_ident[EI_CLASS] != ELFCLASS64 ||
      ehdr->e_ident[EI_DATA] != ELFDATA2LSB) {
    return nullptr;
  }
  for (size_t i = 0; i < ehdr->e_phnum; ++i) {
    const size_t at = ehdr->e_phoff + i * sizeof(Elf64_Phdr);
    if (at + sizeof(Elf64_Phdr) > bytes.size()) return nullptr;
    auto *phdr = reinterpret_cast<Elf64_Phdr *>(bytes.data() + at);
    if (phdr->p_type != PT_DYNAMIC) continue;
    if (phdr->p_offset + phdr->p_filesz > bytes.size()) return nullptr;
    *count = phdr->p_filesz / sizeof(Elf64_Dyn);
    return reinterpret_cast<Elf64_Dyn *>(bytes.data() + phdr->p_offset);
  }
  return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_RDWR);
  std::vector<unsigned char> bytes;
  if (fd < 0 || !read_all(fd, bytes)) {
    perror(argv[1]);
    return 1;
  }
  size_t count = 0;
  Elf64_Dyn *dyn = dynamic_entries(bytes, &count);
  Elf64_Dyn *rpath = nullptr;
  Elf64_Dyn *placeholder = nullptr;
  for (size_t i = 0; dyn != nullptr && i < count && dyn[i].d_tag != DT_NULL; ++i) {
    if (dyn[i].d_tag == DT_RPATH) rpath = &dyn[i];
    if (dyn[i].d_tag == DT_AUXILIARY) placeholder = &dyn[i];
    if (dyn[i].d_tag == DT_RUNPATH) {
      fprintf(stderr, "%s: already has RUNPATH\n", argv[1]);
      return 1;
    }
  }
  if (rpath == nullptr || placeholder == nullptr || rpath->d_un.d_val != placeholder->d_un.d_val) {
    fprintf(stderr, "%s: no RPATH with an AUXILIARY placeholder on the same string\n", argv[1]);
    return 1;
  }
  placeholder->d_tag = DT_RUNPATH;
  const auto at = static_cast<off_t>(reinterpret_cast<unsigned char *>(placeholder) - bytes.data());
  if (pwrite(fd, placeholder, sizeof *placeholder, at) != sizeof *placeholder || close(fd) != 0) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}

// SPDX-License-Identifier: MIT
#include "bench/plugin_code_range.h"

#include <dlfcn.h>
#include <link.h>

#include <stdexcept>

// Finds the address range of the plug-in's executable segment, which tells its own heap calls from
// those of other libraries. dlinfo supplies the load base, and the walk over loaded objects stops
// at the one with that base. An empty result throws.
CodeRange plugin_code_range(const zel_test::LoadedPlugin &plugin) {
  struct link_map *map = nullptr;
  if (dlinfo(plugin.handle(), RTLD_DI_LINKMAP, &map) != 0)
    throw std::runtime_error("dlinfo failed");
  struct Search {
    ElfW(Addr) base;
    CodeRange found;
  } search{map->l_addr, {0, 0}};
  dl_iterate_phdr(
      [](struct dl_phdr_info *info, size_t, void *data) {
        auto *search = static_cast<Search *>(data);
        if (info->dlpi_addr != search->base) return 0;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr) &segment = info->dlpi_phdr[i];
          if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            // Segment addresses are relative to the base: base 0x70000000 with p_vaddr 0x1000
            // begins at 0x70001000.
            search->found.begin = info->dlpi_addr + segment.p_vaddr;
            search->found.end = search->found.begin + segment.p_memsz;
          }
        }
        return 1;
      },
      &search);
  if (search.found.begin == search.found.end) {
    throw std::runtime_error("the plug-in's code segment was not found");
  }
  return search.found;
}

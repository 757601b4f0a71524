/*
 * Loads a plug-in with dlopen and looks up its function table, which later calls go through. The
 * handle is held until destruction, so the table, any open context and the code range are only
 * usable while this object lives.
 */
#include "bench/plugin_under_test.h"

#include <dlfcn.h>
#include <link.h>

#include <stdexcept>

PluginUnderTest::PluginUnderTest(const std::string &path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
  table_ = static_cast<const krb5plugin_service_locate_ftable *>(dlsym(handle_, "service_locator"));
  if (table_ == nullptr) {
    // A constructor that throws never gets its destructor run, so the handle has to be closed
    // here.
    dlclose(handle_);
    throw std::runtime_error("the plug-in exports no service_locator");
  }
}

PluginUnderTest::~PluginUnderTest() {
  dlclose(handle_);
}

void *PluginUnderTest::open_context() const {
  void *context = nullptr;
  const krb5_error_code rc = table_->init(nullptr, &context);
  if (rc != 0) throw std::runtime_error("locator init returned " + std::to_string(rc));
  return context;
}

PluginUnderTest::CodeRange PluginUnderTest::code_range() const {
  struct link_map *map = nullptr;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0) throw std::runtime_error("dlinfo failed");
  struct Search {
    ElfW(Addr) base;
    CodeRange found;
  } search{map->l_addr, {0, 0}};
  // Objects are matched by load base. Returning 0 moves the walk on to the next object, 1 ends it.
  dl_iterate_phdr(
      [](struct dl_phdr_info *info, size_t, void *data) {
        auto *search = static_cast<Search *>(data);
        if (info->dlpi_addr != search->base) return 0;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr) &segment = info->dlpi_phdr[i];
          // Should several segments be executable, the last one wins.
          if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            search->found.begin = info->dlpi_addr + segment.p_vaddr;
            search->found.end = search->found.begin + segment.p_memsz;
          }
        }
        return 1;
      },
      &search);
  // The range starts as {0, 0}, so equal bounds also cover an object the walk never met.
  if (search.found.begin == search.found.end) {
    throw std::runtime_error("the plug-in's code segment was not found");
  }
  return search.found;
}

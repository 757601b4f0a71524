// SPDX-License-Identifier: MIT
#include "explain/plugin_probe.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/socket.h>

#include <memory>

#include "explain/address_fact.h"
#include "explain/elf_identity.h"

namespace {

struct DlClose {
  void operator()(void *handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, DlClose>;

// The loader names a NEEDED object it found nowhere by its soname first.
bool names_missing_agent_library(const std::string &error) {
  return error.find("libquor.so.0: cannot open shared object file") != std::string::npos;
}

// The library the plug-in's run path leads to, as the loader would try it.
constexpr char kAgentLibraryInRunPath[] = ZEL_AGENT_LIBDIR "/libquor.so.0";

// A libquor.so.0 of another machine is passed over by the loader as if it
// were missing: say which machine it is for.
void name_foreign_agent_library(PluginFacts &facts) {
  const std::optional<ElfIdentity> theirs = file_elf_identity(kAgentLibraryInRunPath);
  const std::optional<ElfIdentity> ours = file_elf_identity("/proc/self/exe");
  if (!theirs || !ours || *theirs == *ours) return;
  facts.agent_library_missing = false;
  facts.agent_library_machine = machine_name(*theirs);
  facts.this_machine = machine_name(*ours);
}

// The file the loader bound the plug-in's NEEDED libquor.so.0 to.
std::string loaded_agent_library() {
  void *handle = dlopen("libquor.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return "";
  struct link_map *map = nullptr;
  std::string path;
  if (dlinfo(handle, RTLD_DI_LINKMAP, static_cast<void *>(&map)) == 0 && map != nullptr &&
      map->l_name != nullptr) {
    path = map->l_name;
  }
  dlclose(handle);
  return path;
}

std::string dl_error_text() {
  const char *text = dlerror();
  return text != nullptr ? text : "unknown dynamic loader error";
}

// One Kerberos context's life: set-up, one lookup, tear-down. The plug-in
// never reads the context, so none is made. Gives the set-up's result.
krb5_error_code run_one_context(const krb5plugin_service_locate_ftable &table,
                                enum locate_service_type service_type, const std::string &realm,
                                int socket_type, PluginFacts &facts) {
  void *cell = nullptr;
  const krb5_error_code init_result = table.init(nullptr, &cell);
  facts.init_result = init_result;
  if (init_result != 0) return init_result;
  LookupFact lookup;
  lookup.socket_type = socket_type;
  lookup.result = table.lookup(cell, service_type, realm.c_str(), socket_type, AF_UNSPEC,
                               collect_address, &lookup.addresses);
  table.fini(cell);
  facts.lookups.push_back(std::move(lookup));
  return 0;
}

// The dynamic loader takes an already loaded object of the same soname for
// the plug-in's NEEDED entry, so RTLD_GLOBAL is not even required; it keeps
// the agent library's symbols where a later lookup by name would find them.
LibraryHandle load_agent_library(const std::string &dir, PluginFacts &facts) {
  facts.agent_library = dir + "/libquor.so.0";
  LibraryHandle agent(dlopen(facts.agent_library.c_str(), RTLD_NOW | RTLD_GLOBAL));
  if (!agent) facts.load_error = "the agent library given with --agent-lib: " + dl_error_text();
  return agent;
}

}  // namespace

PluginFacts probe_plugin(const std::string &path, const std::string &agent_lib_dir,
                         enum locate_service_type service_type, const std::string &realm) {
  PluginFacts facts;
  facts.path = path;
  LibraryHandle agent;
  if (!agent_lib_dir.empty()) {
    agent = load_agent_library(agent_lib_dir, facts);
    if (!agent) return facts;
  }
  // The Kerberos library's own flags for plug-in modules.
  LibraryHandle library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!library) {
    facts.load_error = dl_error_text();
    facts.agent_library_missing =
        agent_lib_dir.empty() && names_missing_agent_library(facts.load_error);
    if (facts.agent_library_missing) name_foreign_agent_library(facts);
    return facts;
  }
  facts.agent_library_in_use = loaded_agent_library();
  const auto *table = static_cast<const krb5plugin_service_locate_ftable *>(
      dlsym(library.get(), "service_locator"));
  if (table == nullptr) {
    facts.load_error = dl_error_text();
    return facts;
  }
  if (table->init == nullptr || table->lookup == nullptr || table->fini == nullptr) {
    facts.load_error = "service_locator has an empty init, lookup or fini slot";
    return facts;
  }
  facts.loaded = true;
  facts.minor_version = table->minor_version;
  for (int socket_type : kProbedSocketTypes) {
    if (run_one_context(*table, service_type, realm, socket_type, facts) != 0) break;
  }
  return facts;
}

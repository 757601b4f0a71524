// The agent's state folder and the stand-in's script, as the hardening tests
// set them up inside their private mount namespace.
#ifndef HARDENING_STATE_DIR_H
#define HARDENING_STATE_DIR_H

#include <string>
#include <string_view>

namespace hardening {

inline constexpr char kStateDir[] = "/var/quellordix/";

// True only when /var/quellordix is the namespace's throwaway folder, so
// that nothing here can touch the real machine's agent files.
bool in_private_state_dir();

// Full path of a name in the state folder.
std::string state_path(std::string_view name);

// The per-realm cache file's name for an already lowered realm.
std::string realm_file(std::string_view lowered_realm);

// Puts a file as the agent would: root's, 0644, one link, whole at once.
void place_file(std::string_view name, std::string_view bytes);

// Removes whatever stands at a name: file, link, FIFO or empty folder.
void remove_entry(std::string_view name);

// Empties the state folder.
void clear_state_dir();

// Points the agent stand-in at a script with this text; an empty text means
// no script, which is a host without a running agent.
void use_standin_script(std::string_view text);

}  // namespace hardening

#endif  // HARDENING_STATE_DIR_H

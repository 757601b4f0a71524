// SPDX-License-Identifier: MIT
// The agent's state folder and the stand-in's script inside the private
// namespace of testing/run_in_namespace.sh. Nothing here writes
// unless that folder is the namespace's own; failures throw
// std::runtime_error.
#ifndef TESTING_STATE_DIR_H
#define TESTING_STATE_DIR_H

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zel_test {

// True only when the state folder is the very folder the namespace runner
// made (same device and inode as ZEL_NS_STATE), so that nothing here can
// touch the real machine's agent files.
bool in_private_state_dir();

// Throws, saying how to run the program, unless in_private_state_dir().
void require_private_state_dir();

// Full path of a name in the state folder.
std::string state_path(std::string_view name);

// The per-realm cache file's name for an already lowered realm.
std::string realm_file(std::string_view lowered_realm);

// Puts a cache file as the agent would: root's (the runner's user), the
// mode given, one link, whole at once, replacing whatever stood at the name.
void place_file(std::string_view name, std::string_view bytes, mode_t mode = 0644);

// Empties the state folder.
void clear_state_dir();

// Writes text as the stand-in's script in the namespace's scratch folder
// and returns its path.
std::string write_standin_script(std::string_view text);

// Points the agent stand-in at a script with this text; an empty text means
// no script, which is a host without a running agent.
void use_standin_script(std::string_view text);

}  // namespace zel_test

#endif  // TESTING_STATE_DIR_H

// SPDX-License-Identifier: MIT
#include "testing/state_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "cachefiles/layout.h"
#include "testing/files.h"

namespace zel_test {
namespace {

constexpr char kRunThrough[] = "run it through testing/run_in_namespace.sh";

std::string namespace_folder(const char *variable) {
  const char *folder = getenv(variable);
  if (folder == nullptr)
    throw std::runtime_error(std::string(variable) + " is not set: " + kRunThrough);
  return folder;
}

}  // namespace

bool in_private_state_dir() {
  const char *state = getenv("ZEL_NS_STATE");
  if (state == nullptr) return false;
  struct stat ours = {}, seen = {};
  if (stat(state, &ours) != 0 || stat(std::string(cache_layout::kStateDir).c_str(), &seen) != 0) {
    return false;
  }
  // The same folder can be reached by two different paths, so the paths are not compared. An inode
  // number is unique only within its device, hence both fields.
  return ours.st_dev == seen.st_dev && ours.st_ino == seen.st_ino;
}

void require_private_state_dir() {
  if (!in_private_state_dir()) {
    throw std::runtime_error("writes " + std::string(cache_layout::kStateDir) + ": " + kRunThrough);
  }
}

std::string state_path(std::string_view name) {
  // The name is appended as it stands, so any slash between folder and name has to come from
  // kStateDir.
  return std::string(cache_layout::kStateDir).append(name);
}

std::string realm_file(std::string_view lowered_realm) {
  return std::string(cache_layout::kRealmFilePrefix).append(lowered_realm);
}

void place_file(std::string_view name, std::string_view bytes, mode_t mode) {
  require_private_state_dir();
  const std::string path = state_path(name);
  // A folder at the name would stop the rename.
  struct stat st = {};
  // lstat keeps a symbolic link to a folder from counting as a folder; the rename replaces the
  // link itself.
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remove_tree(path);
  replace_file(path, bytes, mode);
}

void clear_state_dir() {
  require_private_state_dir();
  empty_folder(std::string(cache_layout::kStateDir));
}

std::string write_standin_script(std::string_view text) {
  const std::string path = namespace_folder("ZEL_NS_ROOT") + "/standin.script";
  replace_file(path, text);
  return path;
}

void use_standin_script(std::string_view text) {
  if (text.empty()) {
    unsetenv("QUOR_STANDIN_SCRIPT");
    return;
  }
  // setenv copies the path, so the temporary string may go; the 1 lets a later script replace an
  // earlier setting.
  setenv("QUOR_STANDIN_SCRIPT", write_standin_script(text).c_str(), 1);
}

}  // namespace zel_test

/*
 * Builds the files and environment a hardening test needs by writing under one fixed folder and
 * pointing a variable at a script. Only in_private_state_dir checks which folder that is, so it
 * must have returned true before anything is placed or cleared. Failures to open or rename print
 * their cause and abort.
 */
#include "tests/hardening/state_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace hardening {

bool in_private_state_dir() {
  const char *state = getenv("ZEL_NS_STATE");
  if (state == nullptr) return false;
  struct stat ours {
  }, seen{};
  if (stat(state, &ours) != 0 || stat(kStateDir, &seen) != 0) return false;
  // Device and inode are compared, not path text, because a mount shows one folder under two
  // names.
  return ours.st_dev == seen.st_dev && ours.st_ino == seen.st_ino;
}

std::string state_path(std::string_view name) {
  return std::string(kStateDir).append(name);
}

std::string realm_file(std::string_view lowered_realm) {
  return std::string("kset.dc.").append(lowered_realm);
}

void place_file(std::string_view name, std::string_view bytes) {
  const std::string target = state_path(name);
  const std::string temporary = state_path(".placing");
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    perror(temporary.c_str());
    abort();
  }
  // The mode is set explicitly: the umask must not decide what the plug-in sees.
  if (fchmod(fd, 0644) != 0 ||
      write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    perror(temporary.c_str());
    abort();
  }
  close(fd);
  // A file cannot be renamed over a folder, so the old entry goes first; for a moment the name is
  // missing.
  remove_entry(name);
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    perror(target.c_str());
    abort();
  }
}

void remove_entry(std::string_view name) {
  const std::string path = state_path(name);
  struct stat st {};
  // lstat does not follow a symlink, so the link itself is removed and its target stays.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void clear_state_dir() {
  // If the folder cannot be opened, the iterator starts at its end and nothing is removed.
  std::error_code ignored;
  for (const auto &entry : std::filesystem::directory_iterator(kStateDir, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void use_standin_script(std::string_view text) {
  if (text.empty()) {
    // Unsetting also drops a script left by an earlier test.
    unsetenv("QUOR_STANDIN_SCRIPT");
    return;
  }
  const char *scratch = getenv("ZEL_NS_ROOT");
  if (scratch == nullptr) {
    fputs("ZEL_NS_ROOT is not set: run through run_in_namespace.sh\n", stderr);
    abort();
  }
  const std::string path = std::string(scratch) + "/standin.script";
  FILE *script = fopen(path.c_str(), "we");
  if (script == nullptr) {
    perror(path.c_str());
    abort();
  }
  fwrite(text.data(), 1, text.size(), script);
  fclose(script);
  setenv("QUOR_STANDIN_SCRIPT", path.c_str(), 1);
}

}  // namespace hardening

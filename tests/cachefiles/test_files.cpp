#include "test_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace cachefiles_test {
namespace {

[[noreturn]] void fail(const std::string &what, const std::string &path) {
  throw std::runtime_error(what + " " + path + ": " + strerror(errno));
}

std::vector<std::string> names_in(const std::string &folder) {
  std::vector<std::string> names;
  DIR *dir = opendir(folder.c_str());
  if (dir == nullptr) fail("opendir", folder);
  while (const dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

void remove_tree(const std::string &path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    empty_folder(path);
    if (rmdir(path.c_str()) != 0) fail("rmdir", path);
  } else if (unlink(path.c_str()) != 0) {
    fail("unlink", path);
  }
}

}  // namespace

void write_file(const std::string &path, std::string_view content, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) fail("create", path);
  const bool written =
      write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
      fchmod(fd, mode) == 0;
  close(fd);
  if (!written) fail("write", path);
}

void empty_folder(const std::string &folder) {
  for (const std::string &name : names_in(folder)) remove_tree(folder + "/" + name);
}

size_t open_descriptor_count() {
  // One less: the listing's own descriptor.
  return names_in("/proc/self/fd").size() - 1;
}

ScratchDir::ScratchDir() {
  const char *base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/cachefiles-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp", pattern);
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  try {
    empty_folder(path_);
  } catch (const std::exception &) {
    // Left for the system's temporary-file clean-up; the test has its verdict.
  }
  (void)rmdir(path_.c_str());
}

void StateDirTest::SetUp() {
  // Set by the namespace runner only; outside it this is the real machine.
  ASSERT_NE(getenv("ZEL_NS_STATE"), nullptr)
      << "writes " << kStateDir << ": run through tests/namespace/run_in_namespace.sh";
  empty_folder(kStateDir);
}

void StateDirTest::TearDown() {
  if (getenv("ZEL_NS_STATE") != nullptr) empty_folder(kStateDir);
}

void StateDirTest::write_cache_file(std::string_view name, std::string_view content, mode_t mode) {
  const std::string path = std::string(kStateDir) + "/" + std::string(name);
  // Folders on the way, for names that lead below the state folder.
  for (size_t slash = path.find('/', sizeof kStateDir); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir", folder);
  }
  write_file(path, content, mode);
}

}  // namespace cachefiles_test

// SPDX-License-Identifier: MIT
#include "testing/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace zel_test {

// Gives tests scratch files and folders and a view of the process's open descriptors; failures go
// through fail, which turns the errno it finds into an exception. write_file creates a file
// through write_all, and replace_file adds a rename so that the new content appears in one step.
// remove_tree and empty_folder call each other to work down through a folder, and ScratchDir's
// destructor starts that same walk on its own folder.
void fail(const std::string &what, const std::string &path) {
  throw std::runtime_error(what + " " + path + ": " + strerror(errno));
}

namespace {

// The one loop behind write_all and read_all.
template <typename Byte, typename Transfer>
bool transfer_all(int fd, Byte *bytes, size_t size, Transfer transfer) {
  while (size > 0) {
    const ssize_t n = transfer(fd, bytes, size);
    // A signal arrived before any byte was moved; bytes and size are unchanged, so the same
    // transfer is tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of file for a read. Counting it as failure also keeps the loop from turning
    // forever without progress.
    if (n <= 0) return false;
    // A short transfer moves the window on: with size 10 and 4 bytes moved, the next call starts
    // at byte 4 and asks for 6.
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The names are gathered in full and the folder closed before the caller acts, so empty_folder
// never removes entries from under a running readdir.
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

}  // namespace

bool write_all(int fd, const void *data, size_t size) {
  return transfer_all(fd, static_cast<const char *>(data), size,
                      [](int to, const char *bytes, size_t n) { return write(to, bytes, n); });
}

bool read_all(int fd, void *data, size_t size) {
  return transfer_all(fd, static_cast<char *>(data), size,
                      [](int from, char *bytes, size_t n) { return read(from, bytes, n); });
}

std::optional<std::string> content_of(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(n));
  close(fd);
  // n is 0 after a normal end of file and negative after a failed read, such as that of a folder;
  // a partly read content is dropped.
  if (n < 0) return std::nullopt;
  return content;
}

void write_file(const std::string &path, std::string_view content, mode_t mode) {
  // O_EXCL makes anything already at path an error, a symbolic link included, so no existing file
  // is written through.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) fail("create", path);
  // The mode is set again: the umask must not decide what the reader sees.
  const bool written = write_all(fd, content.data(), content.size()) && fchmod(fd, mode) == 0;
  close(fd);
  if (!written) fail("write", path);
}

void replace_file(const std::string &path, std::string_view content, mode_t mode) {
  // Beside the file, for the rename, under a short name, so that a file of
  // the longest allowed name can be replaced too; unique per process, since
  // processes side by side may replace the same file.
  const std::string draft =
      path.substr(0, path.rfind('/') + 1) + ".draft." + std::to_string(getpid());
  (void)unlink(draft.c_str());
  // write_file refuses an existing name, which is why a draft left behind under the same process
  // id had to go first.
  write_file(draft, content, mode);
  if (rename(draft.c_str(), path.c_str()) != 0) {
    // The unlink may change errno, and the exception has to tell why the rename failed.
    const int error = errno;
    (void)unlink(draft.c_str());
    errno = error;
    fail("rename onto", path);
  }
}

void remove_tree(const std::string &path) {
  struct stat st = {};
  // lstat looks at a link itself, so a symbolic link to a folder is unlinked and its target left
  // alone. A path that cannot be examined counts as nothing to remove.
  if (lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    if (unlink(path.c_str()) != 0) fail("unlink", path);
    return;
  }
  (void)chmod(path.c_str(), 0700);
  empty_folder(path);
  if (rmdir(path.c_str()) != 0) fail("rmdir", path);
}

void empty_folder(const std::string &folder) {
  for (const std::string &name : names_in(folder)) remove_tree(folder + "/" + name);
}

std::optional<std::string> owner_change_unavailable(uid_t uid) {
  const ScratchDir dir;
  const std::string probe = dir / "probe";
  write_file(probe, "");
  // A group id of -1 leaves the group as it is, so only the change of user is tried.
  if (lchown(probe.c_str(), uid, static_cast<gid_t>(-1)) == 0) return std::nullopt;
  if (errno != EINVAL && errno != EPERM) fail("chown", probe);
  return "cannot give a file to user id " + std::to_string(uid) + ": chown: " + strerror(errno);
}

std::map<int, std::string> open_descriptor_targets() {
  std::map<int, std::string> fds;
  DIR *dir = opendir("/proc/self/fd");
  if (dir == nullptr) fail("opendir", "/proc/self/fd");
  // Listing the folder takes a descriptor of its own, which would otherwise appear in the result.
  const int own = dirfd(dir);
  while (const dirent *entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = static_cast<int>(strtol(entry->d_name, nullptr, 10));
    if (fd == own) continue;
    // readlink adds no terminator; the zeroed buffer and the one byte held back keep target a
    // proper string.
    char target[PATH_MAX] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // A descriptor closed meanwhile keeps an empty target.
    [[maybe_unused]] const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    fds[fd] = target;
  }
  closedir(dir);
  return fds;
}

std::set<int> open_descriptors() {
  std::set<int> fds;
  for (const auto &[fd, target] : open_descriptor_targets()) fds.insert(fd);
  return fds;
}

ScratchDir::ScratchDir() {
  const char *base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zel-test-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the folder's real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp", pattern);
  path_ = pattern;
  if (chmod(path_.c_str(), 0755) != 0) fail("chmod", path_);
}

ScratchDir::~ScratchDir() {
  // An exception leaving a destructor would end the whole process.
  try {
    remove_tree(path_);
  } catch (const std::exception &) {
    // Left for the system's temporary-file clean-up; the test has its verdict.
  }
}

}  // namespace zel_test

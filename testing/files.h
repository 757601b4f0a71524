// SPDX-License-Identifier: MIT
// Files and folders as tests, fuzz targets and benchmarks make them. Every
// failure throws std::runtime_error naming the call and the path.
#ifndef TESTING_FILES_H
#define TESTING_FILES_H

#include <stddef.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zel_test {

// Throws std::runtime_error naming the call (what), the path and errno's
// message: how every helper of the kit that works on files fails.
[[noreturn]] void fail(const std::string &what, const std::string &path);

// Creates a fresh file holding exactly content, with exactly these
// permission bits whatever the umask. It is born with mode (less the umask),
// so that with the umask cleared no reader ever sees it under another mode.
void write_file(const std::string &path, std::string_view content, mode_t mode = 0644);

// Puts a file holding content with exactly mode at path in one rename, so
// that a reader sees the old object or the new file whole, never half of it.
void replace_file(const std::string &path, std::string_view content, mode_t mode = 0644);

// Writes all size bytes of data to fd, or reads exactly size bytes from it,
// past short transfers and interrupted calls; false on an error or an end
// of file before size bytes. Sets no failure of its own: errno tells.
bool write_all(int fd, const void *data, size_t size);
bool read_all(int fd, void *data, size_t size);

// The whole content of a file, or nullopt when the path cannot be opened or
// read; opened without blocking, so that a FIFO with no writer reads empty.
std::optional<std::string> content_of(const std::string &path);

// Removes whatever stands at path, sub-folders included; folders are made
// searchable first, so that a test that locked one leaves nothing behind.
void remove_tree(const std::string &path);
// Removes everything inside folder; keeps folder.
void empty_folder(const std::string &folder);

// Why this process cannot give a file to user id uid, or nullopt when it can.
// Found by trying: root inside a user namespace that maps only root (as
// unshare -r makes) gets EINVAL for any other id, an unprivileged user EPERM.
// Any other failure throws.
std::optional<std::string> owner_change_unavailable(uid_t uid);

// The descriptor numbers this process has open.
std::set<int> open_descriptors();
// And what each of them leads to (its /proc/self/fd link; empty for one
// closed while it was looked at).
std::map<int, std::string> open_descriptor_targets();

// A private folder below $TMPDIR (or /tmp), searchable by everyone so that a
// child running as another user can reach what a test hands to it, and
// removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::string &path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace zel_test

#endif  // TESTING_FILES_H

// SPDX-License-Identifier: MIT
#include "testing/seams/open_seam.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

#include "testing/seams/large_file_names.h"

// Takes the linked code's open calls, forwards each to the real function, and then records path,
// flags and close-on-exec state. The readers return copies, so a test can keep a result across
// clear or later opens.
extern "C" int ZEL_LARGE_FILE_NAME(__real_open)(const char *path, int flags, ...);

namespace open_seam {
namespace {

std::vector<Open> recorded;

// The code under test reads errno right after open: recording keeps it.
void record(const char *path, int flags, int fd) {
  const int saved_errno = errno;
  // A failed open has no descriptor to ask about, so fd is checked before fcntl.
  const bool close_on_exec = fd >= 0 && (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
  recorded.push_back({path, flags, close_on_exec});
  errno = saved_errno;
}

}  // namespace

void clear() {
  recorded.clear();
}

std::vector<Open> opens() {
  return recorded;
}

std::vector<std::string> opened_paths() {
  std::vector<std::string> paths;
  for (const Open &open : recorded) paths.push_back(open.path);
  return paths;
}

}  // namespace open_seam

extern "C" int ZEL_LARGE_FILE_NAME(__wrap_open)(const char *path, int flags, ...) {
  mode_t mode = 0;
  // The mode is an optional argument: for a plain O_RDONLY open nothing is fetched from args and 0
  // is passed on.
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  const int fd = ZEL_LARGE_FILE_NAME(__real_open)(path, flags, mode);
  open_seam::record(path, flags, fd);
  return fd;
}

// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include "cachefiles/cachefiles.h"
#include "safefile/safefile.h"
#include "support/unique_fd.h"

// The agent's files are trusted only through the strict verified open, and
// only when one read takes them whole with room left for a terminator.
int32_t read_cache_file(const char *path, char *buffer, int32_t size) {
  SafeFileStatus status = SAFE_OK;
  // Exactly the strict read checks, plus close-on-exec: the descriptor lives
  // in the host's process, and a thread there may fork and exec meanwhile.
  UniqueFd fd(safe_open(path, O_RDONLY | O_CLOEXEC, 0, SAFE_STRICT, &status));
  if (fd.get() < 0) return 0;

  const ssize_t got = read(fd.get(), buffer, static_cast<size_t>(size));
  if (got <= 0 || static_cast<int32_t>(got) >= size) return 0;
  buffer[got] = '\0';
  return 1;
}

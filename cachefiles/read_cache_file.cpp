// SPDX-License-Identifier: MIT
#include <unistd.h>

#include "cachefiles/cachefiles.h"
#include "safefile/safefile.h"
#include "support/unique_fd.h"

// The agent's files are trusted only through the strict verified open, and
// only when one read takes them whole with room left for a terminator.
int32_t read_cache_file(const char *path, char *buffer, int32_t size, CacheFileRead *report) {
  CacheFileRead unreported;
  if (report == nullptr) report = &unreported;
  report->bytes_read = -1;
  report->file_size = -1;
  // No room even for the terminator; a negative size would be a read
  // without end into the caller's buffer.
  if (size <= 0) {
    report->status = SAFE_INVALID;
    return 0;
  }
  UniqueFd fd(safe_open_read_strict_record(path, &report->status, &report->record));
  if (fd.get() < 0) return 0;

  const ssize_t got = read(fd.get(), buffer, static_cast<size_t>(size));
  report->bytes_read = got;
  if (got <= 0) return 0;
  if (static_cast<int32_t>(got) >= size) {
    // The check's own record, so that the refusal can name the size.
    report->file_size = report->record.st_size;
    return 0;
  }
  buffer[got] = '\0';
  return 1;
}

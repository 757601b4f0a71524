// SPDX-License-Identifier: MIT
#include "explain/cache_file_check.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>

#include "explain/names.h"
#include "safefile/safefile.h"

namespace {

std::string owner_detail(const char *, const struct stat &record) {
  return "owned by user id " + std::to_string(record.st_uid) + "; only 0 to " +
         std::to_string(SAFE_HIGHEST_TRUSTED_UID) + " are trusted";
}

std::string mode_detail(const char *, const struct stat &record) {
  char text[80];
  snprintf(text, sizeof text, "writable by others (mode %04o)",
           static_cast<unsigned>(record.st_mode & 07777));
  return text;
}

std::string link_target_detail(const char *path, const struct stat &) {
  char target[1024];
  const ssize_t n = readlink(path, target, sizeof target);
  if (n < 0) return "a symbolic link";
  return "a symbolic link to " + std::string(target, static_cast<size_t>(n));
}

std::string link_count_detail(const char *, const struct stat &record) {
  return "has " + std::to_string(record.st_nlink) + " hard links; only a single link is trusted";
}

struct TypeName {
  mode_t type;
  const char *name;
};

constexpr std::array<TypeName, 5> kTypeNames = {{
    {S_IFDIR, "a directory"},
    {S_IFIFO, "a FIFO"},
    {S_IFSOCK, "a socket"},
    {S_IFCHR, "a character device"},
    {S_IFBLK, "a block device"},
}};

std::string file_type_detail(const char *, const struct stat &record) {
  for (const TypeName &row : kTypeNames) {
    if ((record.st_mode & S_IFMT) == row.type)
      return std::string("not a regular file but ") + row.name;
  }
  return "not a regular file";
}

std::string access_detail(const char *, const struct stat &) {
  return "permission denied to user id " + std::to_string(getuid()) + "; try as root";
}

struct RefusalDetail {
  SafeFileStatus status;
  std::string (*detail)(const char *path, const struct stat &record);
};

// Every status, in status order, with the details worth its reason; only
// the refusals that found something at the path have any, the rest (null)
// keep the generic line.
constexpr std::array<RefusalDetail, SAFE_STATUS_COUNT> kDetails = {{
    {SAFE_OK, nullptr},
    {SAFE_NOT_FOUND, nullptr},
    {SAFE_BAD_OWNER, owner_detail},
    {SAFE_WORLD_WRITABLE, mode_detail},
    {SAFE_ACCESS_DENIED, access_detail},
    {SAFE_IS_SYMLINK, link_target_detail},
    {SAFE_MULTIPLE_LINKS, link_count_detail},
    {SAFE_INVALID, nullptr},
    {SAFE_EXISTS, nullptr},
    {SAFE_NOT_REGULAR, file_type_detail},
    {SAFE_WOULD_BLOCK, nullptr},
    {SAFE_OTHER, nullptr},
}};

// A status the library gains fills a row here with zeros until it is
// decided whether its refusal has details.
constexpr bool every_status_decided() {
  for (size_t i = 0; i < kDetails.size(); ++i) {
    if (static_cast<size_t>(kDetails[i].status) != i) return false;
  }
  return true;
}
static_assert(every_status_decided(), "every SafeFileStatus needs its row, in order");

// Told from the record the check refused, never from a later look, which a
// swap in between would make disagree with the verdict.
std::string refusal_reason(const CacheFileRead &read, const char *path) {
  for (const RefusalDetail &row : kDetails) {
    if (row.status == read.status && row.detail != nullptr) return row.detail(path, read.record);
  }
  return safe_status_reason(read.status);
}

// The file passed the open but the reader still declined it.
std::string length_reason(const CacheFileRead &read, int32_t size) {
  if (read.bytes_read == 0) return "empty: counts as missing";
  if (read.bytes_read >= size && read.file_size >= 0) {
    return std::to_string(read.file_size) + " bytes; at most " + std::to_string(size - 1) +
           " are read";
  }
  return "could not be read";
}

}  // namespace

FileFact file_fact(const CacheFileStep &step) {
  FileFact fact;
  fact.path = step.path;
  if (step.tried == 0) {
    fact.skipped = true;
    fact.reason = "the realm contains a slash, so it has no per-realm cache file";
    return fact;
  }
  fact.read = step.text != nullptr;
  if (fact.read) {
    fact.length = static_cast<long>(step.read.bytes_read);
    return fact;
  }
  fact.status = step.read.status;
  fact.reason = step.read.status != SAFE_OK ? refusal_reason(step.read, step.path)
                                            : length_reason(step.read, step.size);
  return fact;
}

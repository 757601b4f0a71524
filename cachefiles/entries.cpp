// SPDX-License-Identifier: MIT
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "cachefiles/cachefiles.h"
#include "cachefiles/copy_cut.h"
#include "cachefiles/layout.h"

using cache_layout::kEntryCopySize;

namespace {

// Entries are "KEY:value," anywhere in the text; the first occurrence of the
// key wins and the first comma after it ends the value. The value's length
// is where that comma is, so the copy is sized from it and the value is
// never scanned again; *length_out is the length of the copy.
[[gnu::always_inline]] inline int32_t find_entry(char **value_out, size_t *length_out, char *text,
                                                 const char *key, CacheEntryFound *found) {
  CacheEntryFound unreported;
  if (found == nullptr) found = &unreported;
  *value_out = nullptr;
  *length_out = 0;
  *found = CACHE_ENTRY_NO_KEY;
  char *at = strstr(text, key);
  if (at == nullptr) return 0;
  *found = CACHE_ENTRY_NO_COMMA;
  char *value = at + strlen(key);
  char *comma = strchr(value, ',');
  if (comma == nullptr) return 0;
  *found = CACHE_ENTRY_FOUND;

  // Zero-filled, so the copy is always terminated whatever is cut. A refused
  // block is no missing entry: the entry is there, and the whole text would
  // name a host that never resolves.
  char *copy = static_cast<char *>(calloc(1, kEntryCopySize));
  if (copy == nullptr) return ENOMEM;
  *comma = '\0';
  *length_out = copy_cut_known(copy, kEntryCopySize, value, static_cast<size_t>(comma - value));
  *value_out = copy;
  return 0;
}

}  // namespace

int32_t find_entry_value(char **value_out, char *text, const char *key, CacheEntryFound *found) {
  size_t length = 0;
  return find_entry(value_out, &length, text, key, found);
}

// A file without an entry for the service names its host with its whole text,
// so a bare host name serves every service.
int32_t select_host(char *host, int32_t host_size, const char *key, char *text,
                    CacheEntryFound *found) {
  if (host_size > 0) host[0] = '\0';
  char *value = nullptr;
  size_t length = 0;
  if (find_entry(&value, &length, text, key, found) != 0) return ENOMEM;
  if (value != nullptr) {
    copy_cut_known(host, host_size, value, length);
  } else {
    copy_cut(host, host_size, text);
  }
  free(value);
  return 0;
}

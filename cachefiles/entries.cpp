// SPDX-License-Identifier: MIT
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "cachefiles/cachefiles.h"
#include "cachefiles/copy_cut.h"
#include "cachefiles/layout.h"

using cache_layout::kEntryCopySize;

// Entries are "KEY:value," anywhere in the text; the first occurrence of the
// key wins and the first comma after it ends the value.
int32_t find_entry_value(char **value_out, char *text, const char *key, CacheEntryFound *found) {
  CacheEntryFound unreported;
  if (found == nullptr) found = &unreported;
  *value_out = nullptr;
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
  copy_cut(copy, kEntryCopySize, value);
  *value_out = copy;
  return 0;
}

// A file without an entry for the service names its host with its whole text,
// so a bare host name serves every service.
int32_t select_host(char *host, int32_t host_size, const char *key, char *text,
                    CacheEntryFound *found) {
  if (host_size > 0) host[0] = '\0';
  char *value = nullptr;
  if (find_entry_value(&value, text, key, found) != 0) return ENOMEM;
  copy_cut(host, host_size, value != nullptr ? value : text);
  free(value);
  return 0;
}

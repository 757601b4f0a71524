// SPDX-License-Identifier: MIT
#include <stdlib.h>
#include <string.h>

#include "cachefiles/cachefiles.h"
#include "cachefiles/copy_cut.h"
#include "cachefiles/layout.h"

using cache_layout::kEntryCopySize;

// Entries are "KEY:value," anywhere in the text; the first occurrence of the
// key wins and the first comma after it ends the value.
void find_entry_value(char **value_out, char *text, const char *key) {
  *value_out = nullptr;
  char *found = strstr(text, key);
  if (found == nullptr) return;
  char *value = found + strlen(key);
  char *comma = strchr(value, ',');
  if (comma == nullptr) return;

  // Zero-filled, so the copy is always terminated whatever is cut.
  char *copy = static_cast<char *>(calloc(1, kEntryCopySize));
  if (copy == nullptr) return;
  *comma = '\0';
  copy_cut(copy, kEntryCopySize, value);
  *value_out = copy;
}

// A file without an entry for the service names its host with its whole text,
// so a bare host name serves every service.
void select_host(char *host, int32_t host_size, const char *key, char *text) {
  char *value = nullptr;
  find_entry_value(&value, text, key);
  copy_cut(host, host_size, value != nullptr ? value : text);
  free(value);
}

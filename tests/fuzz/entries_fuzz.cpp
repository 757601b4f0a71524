// SPDX-License-Identifier: MIT
// Entry parsing and host choice on arbitrary bytes, for both keys.
//
// Input: one byte of choices, then the per-realm text. Bit 0 of the choice
// byte picks the key; bit 1 asks for a small host buffer, whose size is the
// next byte plus one, instead of the plug-in's 1024 bytes. Every property is
// checked against a model written here; a violation aborts.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cachefiles/cachefiles.h"
#include "cachefiles/layout.h"
#include "support/services.h"

namespace {

constexpr size_t kTextLimit = cache_layout::kRealmBufferSize - 1;  // what a per-realm file can hold
using cache_layout::kEntryCopySize;
constexpr int32_t kPluginHostSize = cache_layout::kHostSize;

void require(bool holds) {
  if (!holds) abort();
}

// The value the key's first occurrence introduces, up to the first comma
// after it, or nothing; the offset of that comma goes to comma_at.
bool model_entry(std::string_view text, std::string_view key, std::string_view *value,
                 size_t *comma_at) {
  const size_t found = text.find(key);
  if (found == std::string_view::npos) return false;
  const size_t start = found + key.size();
  const size_t comma = text.find(',', start);
  if (comma == std::string_view::npos) return false;
  *value = text.substr(start, comma - start);
  *comma_at = comma;
  return true;
}

// A writable, terminated copy in a block of exactly its own size, so that
// the address sanitizer sees any step past its end.
std::vector<char> terminated(const uint8_t *bytes, size_t size) {
  std::vector<char> text(bytes, bytes + size);
  text.push_back('\0');
  return text;
}

void check_find_entry_value(const std::vector<char> &original, const char *key) {
  std::vector<char> text = original;
  const std::string_view as_text(original.data());
  std::string_view value_model;
  size_t comma_at = 0;
  const bool has_entry = model_entry(as_text, key, &value_model, &comma_at);

  char *value = reinterpret_cast<char *>(1);
  require(find_entry_value(&value, text.data(), key, nullptr) == 0);
  if (!has_entry) {
    require(value == nullptr);
    require(text == original);
    return;
  }
  require(value != nullptr);
  const size_t expected_length = std::min(value_model.size(), kEntryCopySize - 1);
  require(memcmp(value, value_model.data(), expected_length) == 0);
  // The whole block is the copy followed by zeros: always terminated.
  for (size_t i = expected_length; i < kEntryCopySize; ++i) require(value[i] == '\0');
  free(value);
  // Only the comma that ended the value has changed, into a terminator.
  require(text[comma_at] == '\0');
  text[comma_at] = ',';
  require(text == original);
}

void check_select_host(const std::vector<char> &original, const char *key, int32_t host_size) {
  std::vector<char> text = original;
  const std::string_view as_text(original.data());
  std::string_view source = as_text;
  size_t comma_at = 0;
  std::string_view value;
  if (model_entry(as_text, key, &value, &comma_at)) {
    source = value.substr(0, std::min(value.size(), kEntryCopySize - 1));
  }
  const size_t expected_length = std::min(source.size(), static_cast<size_t>(host_size) - 1);

  std::vector<char> host(static_cast<size_t>(host_size), '\x55');
  require(select_host(host.data(), host_size, key, text.data(), nullptr) == 0);
  const size_t length = strnlen(host.data(), host.size());
  require(length < host.size());
  require(length <= static_cast<size_t>(kPluginHostSize) - 1);
  require(std::string_view(host.data(), length) == source.substr(0, expected_length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choices = data[0];
  ++data;
  --size;
  const char *key =
      services::service_row((choices & 1) != 0 ? locate_service_kpasswd : locate_service_kdc)->key;
  int32_t host_size = kPluginHostSize;
  if ((choices & 2) != 0 && size >= 1) {
    host_size = 1 + data[0];
    ++data;
    --size;
  }
  const std::vector<char> text = terminated(data, std::min(size, kTextLimit));
  check_find_entry_value(text, key);
  check_select_host(text, key, host_size);
  return 0;
}

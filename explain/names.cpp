// SPDX-License-Identifier: MIT
#include "explain/names.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>

#include <array>
#include <string_view>

#include "safefile/safefile.h"

namespace {

struct CodeName {
  long code;
  std::string_view name;
};

// The codes the plug-in's init and lookup have names for; 0, -1 (init inside
// the agent's own process) and a callback's own value show as numbers.
constexpr std::array<CodeName, 3> kResults = {{
    {KRB5_PLUGIN_NO_HANDLE, "KRB5_PLUGIN_NO_HANDLE"},
    {KRB5KDC_ERR_SERVER_NOMATCH, "KRB5KDC_ERR_SERVER_NOMATCH"},
    {ENOMEM, "ENOMEM"},
}};

constexpr std::array<CodeName, 2> kSocketTypes = {{
    {SOCK_DGRAM, "SOCK_DGRAM"},
    {SOCK_STREAM, "SOCK_STREAM"},
}};

constexpr std::array<CodeName, 3> kFamilies = {{
    {AF_UNSPEC, "AF_UNSPEC"},
    {AF_INET, "AF_INET"},
    {AF_INET6, "AF_INET6"},
}};

// Every status's constant name, from the library's one list of them.
#define STATUS_NAME(name, value) std::string_view(#name),
constexpr std::array<std::string_view, SAFE_STATUS_COUNT> kStatusNames = {
    {SAFE_FILE_STATUSES(STATUS_NAME)}};
#undef STATUS_NAME

struct StatusReason {
  SafeFileStatus status;
  std::string_view reason;
};

// What each status means for a cache file, in status order.
constexpr std::array<StatusReason, SAFE_STATUS_COUNT> kStatusReasons = {{
    {SAFE_OK, "passed every check"},
    {SAFE_NOT_FOUND, "no such file"},
    {SAFE_BAD_OWNER, "owned by a user id that is not trusted"},
    {SAFE_WORLD_WRITABLE, "writable by others"},
    {SAFE_ACCESS_DENIED, "permission denied to this user"},
    {SAFE_IS_SYMLINK, "a symbolic link"},
    {SAFE_MULTIPLE_LINKS, "has more than one hard link"},
    {SAFE_INVALID, "invalid request"},
    {SAFE_EXISTS, "something already exists at the path"},
    {SAFE_NOT_REGULAR, "not a regular file"},
    {SAFE_WOULD_BLOCK, "opening it would have had to wait"},
    {SAFE_OTHER, "another failure, or the path changed while it was checked"},
}};

// A status the library gains fills a row here with zeros until it is named.
constexpr bool every_status_explained() {
  for (size_t i = 0; i < kStatusReasons.size(); ++i) {
    if (static_cast<size_t>(kStatusReasons[i].status) != i || kStatusReasons[i].reason.empty()) {
      return false;
    }
  }
  return true;
}
static_assert(every_status_explained(), "every SafeFileStatus needs its reason, in order");

template <size_t N>
std::string name_or_number(const std::array<CodeName, N> &table, long code) {
  for (const CodeName &row : table) {
    if (row.code == code) return std::string(row.name);
  }
  return std::to_string(code);
}

bool is_status(int status) {
  return status >= 0 && status < SAFE_STATUS_COUNT;
}

}  // namespace

std::string result_name(krb5_error_code code) {
  return name_or_number(kResults, code);
}

std::string socket_type_name(int socket_type) {
  return name_or_number(kSocketTypes, socket_type);
}

std::string family_name(int family) {
  return name_or_number(kFamilies, family);
}

std::string safe_status_name(int status) {
  return is_status(status) ? std::string(kStatusNames[static_cast<size_t>(status)])
                           : std::to_string(status);
}

std::string safe_status_reason(int status) {
  return is_status(status) ? std::string(kStatusReasons[static_cast<size_t>(status)].reason)
                           : "unknown status";
}

std::string signal_name(int signal) {
  const char *name = sigabbrev_np(signal);
  return name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(signal);
}

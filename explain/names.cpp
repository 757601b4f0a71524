// SPDX-License-Identifier: MIT
#include "explain/names.h"

#include <errno.h>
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

struct StatusText {
  SafeFileStatus status;
  std::string_view name;
  std::string_view reason;
};

constexpr std::array<StatusText, 12> kStatuses = {{
    {SAFE_OK, "SAFE_OK", "passed every check"},
    {SAFE_NOT_FOUND, "SAFE_NOT_FOUND", "no such file"},
    {SAFE_BAD_OWNER, "SAFE_BAD_OWNER", "owned by a user id that is not trusted"},
    {SAFE_WORLD_WRITABLE, "SAFE_WORLD_WRITABLE", "writable by others"},
    {SAFE_ACCESS_DENIED, "SAFE_ACCESS_DENIED", "permission denied to this user"},
    {SAFE_IS_SYMLINK, "SAFE_IS_SYMLINK", "a symbolic link"},
    {SAFE_MULTIPLE_LINKS, "SAFE_MULTIPLE_LINKS", "has more than one hard link"},
    {SAFE_INVALID, "SAFE_INVALID", "invalid request"},
    {SAFE_EXISTS, "SAFE_EXISTS", "something already exists at the path"},
    {SAFE_NOT_REGULAR, "SAFE_NOT_REGULAR", "not a regular file"},
    {SAFE_WOULD_BLOCK, "SAFE_WOULD_BLOCK", "opening it would have had to wait"},
    {SAFE_OTHER, "SAFE_OTHER", "another failure, or the path changed while it was checked"},
}};

template <size_t N>
std::string name_or_number(const std::array<CodeName, N> &table, long code) {
  for (const CodeName &row : table) {
    if (row.code == code) return std::string(row.name);
  }
  return std::to_string(code);
}

const StatusText *status_text(int status) {
  for (const StatusText &row : kStatuses) {
    if (row.status == status) return &row;
  }
  return nullptr;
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
  const StatusText *row = status_text(status);
  return row != nullptr ? std::string(row->name) : std::to_string(status);
}

std::string safe_status_reason(int status) {
  const StatusText *row = status_text(status);
  return row != nullptr ? std::string(row->reason) : "unknown status";
}

// SPDX-License-Identifier: MIT
#include <errno.h>

#include <array>

#include "safefile/safefile.h"

namespace {

struct ErrnoStatus {
  int error;
  SafeFileStatus status;
};

// The only errno values that carry a meaning of their own to callers.
constexpr std::array<ErrnoStatus, 5> kErrnoStatus = {{
    {ENOENT, SAFE_NOT_FOUND},
    {EAGAIN, SAFE_WOULD_BLOCK},
    {EACCES, SAFE_ACCESS_DENIED},
    {EEXIST, SAFE_EXISTS},
    {EINVAL, SAFE_INVALID},
}};

}  // namespace

// Failures are reported as a small closed set, so that callers never see raw
// errno values; whatever is not named here is SAFE_OTHER, never SAFE_OK.
SafeFileStatus safe_status_from_errno(void) {
  const int error = errno;
  for (const ErrnoStatus &row : kErrnoStatus) {
    if (row.error == error) return row.status;
  }
  return SAFE_OTHER;
}

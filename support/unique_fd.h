// SPDX-License-Identifier: MIT
// Closes a descriptor when its scope ends, so that every failure path of a
// function releases what it opened without repeating the close.
#ifndef SUPPORT_UNIQUE_FD_H
#define SUPPORT_UNIQUE_FD_H

#include <unistd.h>

class UniqueFd {
 public:
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() {
    // A clean-up close has nothing useful to report.
    if (fd_ >= 0) (void)close(fd_);
  }
  UniqueFd(const UniqueFd &) = delete;
  UniqueFd &operator=(const UniqueFd &) = delete;

  int get() const noexcept { return fd_; }

  // Hands the descriptor to the caller; the guard no longer closes it.
  int release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

#endif  // SUPPORT_UNIQUE_FD_H

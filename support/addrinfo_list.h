// SPDX-License-Identifier: MIT
// Owns an address list from getaddrinfo (or one built to be released like
// one) and frees it when its scope ends, whichever way a function leaves.
#ifndef SUPPORT_ADDRINFO_LIST_H
#define SUPPORT_ADDRINFO_LIST_H

#include <netdb.h>

class AddrInfoList {
 public:
  AddrInfoList() noexcept = default;
  ~AddrInfoList() {
    if (head_ != nullptr) freeaddrinfo(head_);
  }
  AddrInfoList(const AddrInfoList &) = delete;
  AddrInfoList &operator=(const AddrInfoList &) = delete;

  // Where a producer stores the list it hands over; null until then.
  addrinfo **out() noexcept { return &head_; }
  addrinfo *get() const noexcept { return head_; }
  // Takes over a list handed over outside out(), releasing any held before.
  void reset(struct addrinfo *head) noexcept {
    if (head_ != nullptr) freeaddrinfo(head_);
    head_ = head;
  }

 private:
  struct addrinfo *head_ = nullptr;
};

#endif  // SUPPORT_ADDRINFO_LIST_H

// SPDX-License-Identifier: MIT
#include "testing/seams/resolve_seam.h"

#include <utility>

extern "C" int __real_getaddrinfo(const char *host, const char *service,
                                  const struct addrinfo *hints, struct addrinfo **list);

namespace resolve_seam {
namespace {

std::vector<Question> recorded;
std::function<void()> hook;

}  // namespace

void clear() {
  recorded.clear();
  // Room kept ahead, so that recording a few questions does not move the
  // heap that a test may be measuring.
  recorded.reserve(8);
  hook = nullptr;
}

std::vector<Question> questions() {
  return recorded;
}

void on_question(std::function<void()> new_hook) {
  hook = std::move(new_hook);
}

}  // namespace resolve_seam

extern "C" int __wrap_getaddrinfo(const char *host, const char *service,
                                  const struct addrinfo *hints, struct addrinfo **list) {
  resolve_seam::Question question{
      host != nullptr ? host : "", service != nullptr ? service : "", hints != nullptr, {}};
  if (hints != nullptr) question.hints = *hints;
  resolve_seam::recorded.push_back(question);
  if (resolve_seam::hook) resolve_seam::hook();
  return __real_getaddrinfo(host, service, hints, list);
}

// SPDX-License-Identifier: MIT
// Link-time seam on getaddrinfo (-Wl,--wrap=getaddrinfo): records what the
// code under test asks the resolver, then lets the real resolver answer.
#ifndef TESTING_SEAMS_RESOLVE_SEAM_H
#define TESTING_SEAMS_RESOLVE_SEAM_H

#include <netdb.h>

#include <functional>
#include <string>
#include <vector>

namespace resolve_seam {

struct Question {
  std::string host;
  std::string service;
  bool has_hints;
  struct addrinfo hints;  // only the scalar fields are meaningful
};

// Forgets what was recorded and drops any hook.
void clear();
std::vector<Question> questions();
// Runs at every question, before the real resolver answers it.
void on_question(std::function<void()> hook);

}  // namespace resolve_seam

#endif  // TESTING_SEAMS_RESOLVE_SEAM_H

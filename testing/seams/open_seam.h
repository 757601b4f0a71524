// SPDX-License-Identifier: MIT
// Link-time seam on open (-Wl,--wrap=open, or open64 under the large-file
// names: testing/seams/large_file_names.h): records every open made by the
// code linked into a test, with its flags and whether the descriptor it
// returned is close-on-exec.
#ifndef TESTING_SEAMS_OPEN_SEAM_H
#define TESTING_SEAMS_OPEN_SEAM_H

#include <string>
#include <vector>

namespace open_seam {

struct Open {
  std::string path;
  int flags;
  bool close_on_exec;  // FD_CLOEXEC on the descriptor returned; false when it failed
};

// Forgets what was recorded so far.
void clear();
std::vector<Open> opens();
std::vector<std::string> opened_paths();

}  // namespace open_seam

#endif  // TESTING_SEAMS_OPEN_SEAM_H

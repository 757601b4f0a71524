// SPDX-License-Identifier: MIT
#include "tests/cachefiles/test_files.h"

#include <errno.h>
#include <sys/stat.h>

#include <string>

#include "testing/state_dir.h"

namespace cachefiles_test {

// A failed assertion returns from here at once, so a folder that is not the private one is never
// cleared.
void StateDirTest::SetUp() {
  ASSERT_TRUE(zel_test::in_private_state_dir())
      << "writes the agent's state folder: run through testing/run_in_namespace.sh";
  zel_test::clear_state_dir();
}

// GoogleTest calls this even after SetUp failed fatally, so the check is repeated before anything
// is deleted.
void StateDirTest::TearDown() {
  if (zel_test::in_private_state_dir()) zel_test::clear_state_dir();
}

void StateDirTest::write_cache_file(std::string_view name, std::string_view content, mode_t mode) {
  const std::string path = zel_test::state_path(name);
  // Folders on the way, for names that lead below the state folder.
  for (size_t slash = name.find('/'); slash != std::string_view::npos;
       slash = name.find('/', slash + 1)) {
    // For "a/b/c" this makes "a", then "a/b"; the last part is the file's own name.
    const std::string folder = zel_test::state_path(name.substr(0, slash));
    // EEXIST passes, since an earlier file may share the folder.
    ASSERT_TRUE(mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) << folder;
  }
  write_file(path, content, mode);
}

}  // namespace cachefiles_test

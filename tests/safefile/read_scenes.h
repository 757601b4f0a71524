// SPDX-License-Identifier: MIT
// The objects that a verified open for reading is pointed at, each built
// fresh in a scratch folder.
#ifndef TESTS_SAFEFILE_READ_SCENES_H
#define TESTS_SAFEFILE_READ_SCENES_H

#include <sys/types.h>

#include <optional>
#include <string>

#include "tests/safefile/test_support.h"

namespace safefile_test {

// What every regular file of a scene holds, so that a success can show that
// it opened the file meant.
inline constexpr char kSceneContent[] = "trusted\n";

enum class ReadScene {
  GoodFile,  // 0644, one link, owned by this process's user
  Missing,
  EmptyPath,
  Directory,
  Fifo,  // no writer
  SymlinkToGood,
  LinkLoopInPath,  // the folder in the path is a link to itself
  TwoLinks,
  WorldWritable,  // 0666
  GroupWritable,  // 0664
  OwnerFour,
  OwnerFive,
  OwnerFiveWorldWritableTwoLinks,
};

// The user id the scene gives its file to, or nullopt when it keeps the
// owner it was made with.
std::optional<uid_t> scene_owner(ReadScene scene);

// Builds the scene in dir and returns the path to open.
std::string build_read_scene(ReadScene scene, const TempDir &dir);

}  // namespace safefile_test

#endif  // TESTS_SAFEFILE_READ_SCENES_H

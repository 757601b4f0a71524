// SPDX-License-Identifier: MIT
#include "tests/safefile/read_scenes.h"

#include <sys/stat.h>

namespace safefile_test {

// Turns a scene into real objects on disk and yields the path to try, with ownership decided in
// one place. build_read_scene takes the id for its owner changes from scene_owner, so a test that
// asks for the expected owner gets the number that was applied. What is built lives under the
// caller's dir, which must outlast any use of the path.
std::optional<uid_t> scene_owner(ReadScene scene) {
  switch (scene) {
    case ReadScene::OwnerFour:
      return 4;
    case ReadScene::OwnerFive:
    case ReadScene::OwnerFiveWorldWritableTwoLinks:
      return 5;
    default:
      return std::nullopt;
  }
}

std::string build_read_scene(ReadScene scene, const TempDir &dir) {
  std::string file = dir / "file";
  switch (scene) {
    case ReadScene::GoodFile:
      write_file(file, kSceneContent, 0644);
      return file;
    case ReadScene::Missing:
      return dir / "missing";
    case ReadScene::EmptyPath:
      return "";
    case ReadScene::Directory:
      make_directory(dir / "folder", 0755);
      return dir / "folder";
    case ReadScene::Fifo:
      make_fifo(dir / "fifo");
      return dir / "fifo";
    case ReadScene::SymlinkToGood:
      write_file(file, kSceneContent, 0644);
      // The relative target resolves from the link's own folder, so it reaches dir/file.
      make_symlink("file", dir / "link");
      return dir / "link";
    case ReadScene::LinkLoopInPath:
      make_symlink("loop", dir / "loop");
      return dir / "loop/file";
    case ReadScene::TwoLinks:
      write_file(file, kSceneContent, 0644);
      make_hard_link(file, dir / "second");
      return file;
    case ReadScene::WorldWritable:
      write_file(file, kSceneContent, 0666);
      return file;
    case ReadScene::GroupWritable:
      write_file(file, kSceneContent, 0664);
      return file;
    case ReadScene::OwnerFour:
    case ReadScene::OwnerFive:
      write_file(file, kSceneContent, 0644);
      // Dereferencing needs a value: a label added here without an id in scene_owner would make
      // this undefined.
      change_owner(file, *scene_owner(scene));
      return file;
    case ReadScene::OwnerFiveWorldWritableTwoLinks:
      write_file(file, kSceneContent, 0666);
      change_owner(file, *scene_owner(scene));
      make_hard_link(file, dir / "second");
      return file;
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return file;
}

}  // namespace safefile_test

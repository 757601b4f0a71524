// SPDX-License-Identifier: MIT
// Every failing path of every operation must close what it opened: the
// process's descriptors are compared before and after a full run of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "safefile/safefile.h"
#include "testing/fixtures/safefile_test_support.h"

namespace safefile_test {
namespace {

// Returns whether a handle came back, closing it at once.
bool handed_back(int fd) {
  return fd >= 0 && close(fd) == 0;
}
bool handed_back(FILE *stream) {
  return stream != nullptr && fclose(stream) == 0;
}

TEST(DescriptorLeak, FailingCasesLeaveNoDescriptorOpen) {
  const TempDir dir;
  write_file(dir / "good", "good", 0644);
  write_file(dir / "writable", "writable", 0666);
  make_symlink("good", dir / "link");
  make_symlink("nowhere", dir / "dangling");
  write_file(dir / "two", "two", 0644);
  make_hard_link(dir / "two", dir / "two_again");
  make_directory(dir / "folder", 0755);

  // Each of these is opened and then refused, or refused before any open.
  // FIFOs take the directory's path through the library; the read and create
  // tables cover them in children that an open which waits cannot hang.
  const std::vector<std::string> refused_for_reading = {
      dir / "folder", dir / "link", dir / "two", dir / "writable", dir / "missing", ""};
  const std::vector<std::string> refused_even_relaxed = {dir / "folder", dir / "missing"};
  const std::string good = dir / "good";

  const std::set<int> before = open_descriptors();
  const mode_t saved_umask = umask(0);
  SafeFileStatus status = SAFE_OK;
  const auto expect_refused = [&status](bool handle, const std::string &what) {
    EXPECT_FALSE(handle) << what;
    EXPECT_NE(status, SAFE_OK) << what;
    status = SAFE_OK;
  };

  for (const std::string &path : refused_for_reading) {
    const char *p = path.c_str();
    expect_refused(handed_back(safe_open_read(p, SAFE_STRICT, &status)), path);
    expect_refused(handed_back(safe_open_read_strict(p, &status)), path);
    expect_refused(handed_back(safe_fopen_read(p, SAFE_STRICT, &status)), path);
    expect_refused(handed_back(safe_fopen_read_strict(p, &status)), path);
    expect_refused(handed_back(safe_open(p, O_WRONLY | O_TRUNC, 0, SAFE_STRICT, &status)), path);
  }
  for (const std::string &path : refused_even_relaxed) {
    const char *p = path.c_str();
    expect_refused(handed_back(safe_open_read_relaxed(p, &status)), path);
    expect_refused(handed_back(safe_fopen_read_relaxed(p, &status)), path);
  }
  // Refused after the check: read-only truncation, and a truncation that
  // the descriptor's access mode does not allow.
  expect_refused(handed_back(safe_open(good.c_str(), O_RDONLY | O_TRUNC, 0, SAFE_RELAXED, &status)),
                 "read-only truncation");
  expect_refused(handed_back(safe_open(good.c_str(), 3 | O_TRUNC, 0, SAFE_RELAXED, &status)),
                 "truncation with access mode 3");

  // Creation: opened then refused (second link, others may write), and
  // refused without an object being opened (a link, dangling or not, which
  // is never followed; an existing file, a folder).
  for (const SafeCreateMode disposition : {SafeCreateMode{SAFE_CREATE_APPEND}, SafeCreateMode{3}}) {
    for (const char *name : {"link", "two", "dangling"}) {
      const std::string path = dir / name;
      const char *p = path.c_str();
      expect_refused(handed_back(safe_create(p, 0644, disposition, SAFE_STRICT, &status)), path);
      expect_refused(handed_back(safe_create_strict(p, 0644, disposition, &status)), path);
      expect_refused(handed_back(safe_fopen_write(p, 0644, disposition, SAFE_STRICT, &status)),
                     path);
      expect_refused(handed_back(safe_fopen_write_strict(p, 0644, disposition, &status)), path);
    }
  }
  // Created with the others' write bit, which the zero mask keeps, then refused.
  for (const SafeCreateMode disposition :
       {SafeCreateMode{SAFE_CREATE_REPLACE}, SafeCreateMode{SAFE_CREATE_EXCLUSIVE}}) {
    const std::string by_fd = dir / ("new_fd_" + std::to_string(disposition));
    const std::string by_stream = dir / ("new_stream_" + std::to_string(disposition));
    expect_refused(handed_back(safe_create_strict(by_fd.c_str(), 0666, disposition, &status)),
                   by_fd);
    expect_refused(
        handed_back(safe_fopen_write_strict(by_stream.c_str(), 0666, disposition, &status)),
        by_stream);
  }
  for (const char *name : {"good", "folder"}) {
    const std::string path = dir / name;
    const char *p = path.c_str();
    expect_refused(handed_back(safe_create_relaxed(p, 0644, SAFE_CREATE_EXCLUSIVE, &status)), path);
    expect_refused(handed_back(safe_fopen_write_relaxed(p, 0644, SAFE_CREATE_EXCLUSIVE, &status)),
                   path);
  }
  expect_refused(handed_back(safe_create_relaxed((dir / "folder").c_str(), 0644,
                                                 SAFE_CREATE_REPLACE, &status)),
                 "replace over a folder");

  umask(saved_umask);
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
}  // namespace safefile_test

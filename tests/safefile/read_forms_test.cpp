// SPDX-License-Identifier: MIT
// Every read form (descriptor and stream; general, strict and relaxed) over
// one table of file kinds and check flags. Each call runs in a child with an
// alarm, so that an open that waits fails the case instead of hanging.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "safefile/safefile.h"
#include "testing/fixtures/safefile_read_scenes.h"
#include "testing/fixtures/safefile_test_support.h"

namespace safefile_test {
namespace {

struct Outcome {
  SafeFileStatus status;
  bool handle;  // a descriptor or stream came back
  bool nonblocking;
  bool close_on_exec;
  char content[16];
};

// These fill in a result that run_in_child has zeroed, status included.
void from_descriptor(int fd, Outcome &outcome) {
  outcome.handle = fd >= 0;
  if (fd < 0) return;
  outcome.nonblocking = (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0;
  outcome.close_on_exec = (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
  // A failed read leaves the content empty, which the cases compare.
  [[maybe_unused]] const ssize_t got = read(fd, outcome.content, sizeof outcome.content - 1);
  close(fd);
}

void from_stream(FILE *stream, Outcome &outcome) {
  outcome.handle = stream != nullptr;
  if (stream == nullptr) return;
  outcome.nonblocking = (fcntl(fileno(stream), F_GETFL) & O_NONBLOCK) != 0;
  outcome.close_on_exec = (fcntl(fileno(stream), F_GETFD) & FD_CLOEXEC) != 0;
  if (fgets(outcome.content, sizeof outcome.content, stream) == nullptr) outcome.content[0] = '\0';
  fclose(stream);
}

struct ReadCall {
  std::string label;
  std::function<void(const char *path, SafeFileStatus *status, Outcome &outcome)> call;
};

// One way of asking for the checks, as a descriptor form and a stream form.
struct ReadVariant {
  std::string suffix;
  std::function<int(const char *, SafeFileStatus *)> descriptor;
  std::function<FILE *(const char *, SafeFileStatus *)> stream;
};

// The general forms with the case's flags, plus bits outside the four named
// ones that must change nothing, and the named variant that fixes the flags.
std::vector<ReadVariant> read_variants(uint32_t flags) {
  std::vector<ReadVariant> variants;
  for (const uint32_t variant : {flags, flags | 16u, flags | 0xFFFFFFF0u}) {
    variants.push_back({"(" + std::to_string(variant) + ")",
                        [variant](const char *path, SafeFileStatus *s) {
                          return safe_open_read(path, variant, s);
                        },
                        [variant](const char *path, SafeFileStatus *s) {
                          return safe_fopen_read(path, variant, s);
                        }});
  }
  if (flags == SAFE_STRICT) {
    variants.push_back({"_strict", safe_open_read_strict, safe_fopen_read_strict});
  }
  if (flags == SAFE_RELAXED) {
    variants.push_back({"_relaxed", safe_open_read_relaxed, safe_fopen_read_relaxed});
  }
  return variants;
}

std::vector<ReadCall> read_calls(uint32_t flags) {
  std::vector<ReadCall> calls;
  for (const ReadVariant &variant : read_variants(flags)) {
    calls.push_back(
        {"safe_open_read" + variant.suffix,
         [open = variant.descriptor](const char *path, SafeFileStatus *s, Outcome &outcome) {
           from_descriptor(open(path, s), outcome);
         }});
    calls.push_back(
        {"safe_fopen_read" + variant.suffix,
         [open = variant.stream](const char *path, SafeFileStatus *s, Outcome &outcome) {
           from_stream(open(path, s), outcome);
         }});
  }
  return calls;
}

struct ReadCase {
  const char *name;
  ReadScene scene;
  uint32_t flags;
  SafeFileStatus expected;
};

constexpr ReadCase kReadCases[] = {
    {"good_strict", ReadScene::GoodFile, SAFE_STRICT, SAFE_OK},
    {"good_relaxed", ReadScene::GoodFile, SAFE_RELAXED, SAFE_OK},
    {"missing_strict", ReadScene::Missing, SAFE_STRICT, SAFE_NOT_FOUND},
    {"missing_relaxed", ReadScene::Missing, SAFE_RELAXED, SAFE_NOT_FOUND},
    {"empty_path_strict", ReadScene::EmptyPath, SAFE_STRICT, SAFE_NOT_FOUND},
    {"empty_path_relaxed", ReadScene::EmptyPath, SAFE_RELAXED, SAFE_NOT_FOUND},
    {"directory_strict", ReadScene::Directory, SAFE_STRICT, SAFE_NOT_REGULAR},
    {"directory_relaxed", ReadScene::Directory, SAFE_RELAXED, SAFE_NOT_REGULAR},
    {"fifo_strict", ReadScene::Fifo, SAFE_STRICT, SAFE_NOT_REGULAR},
    {"fifo_relaxed", ReadScene::Fifo, SAFE_RELAXED, SAFE_NOT_REGULAR},
    {"symlink_strict", ReadScene::SymlinkToGood, SAFE_STRICT, SAFE_IS_SYMLINK},
    {"symlink_other_relaxations", ReadScene::SymlinkToGood, kAllButFollow, SAFE_IS_SYMLINK},
    {"symlink_follow", ReadScene::SymlinkToGood, SAFE_FOLLOW_LINKS, SAFE_OK},
    {"symlink_relaxed", ReadScene::SymlinkToGood, SAFE_RELAXED, SAFE_OK},
    // Too many links on the way is no link at the path.
    {"link_loop_in_path_strict", ReadScene::LinkLoopInPath, SAFE_STRICT, SAFE_OTHER},
    {"link_loop_in_path_relaxed", ReadScene::LinkLoopInPath, SAFE_RELAXED, SAFE_OTHER},
    {"two_links_strict", ReadScene::TwoLinks, SAFE_STRICT, SAFE_MULTIPLE_LINKS},
    {"two_links_allowed", ReadScene::TwoLinks, SAFE_ALLOW_MULTIPLE_LINKS, SAFE_OK},
    {"mode_0666_strict", ReadScene::WorldWritable, SAFE_STRICT, SAFE_WORLD_WRITABLE},
    {"mode_0666_allowed", ReadScene::WorldWritable, SAFE_ALLOW_WORLD_WRITABLE, SAFE_OK},
    {"mode_0664_strict", ReadScene::GroupWritable, SAFE_STRICT, SAFE_OK},
    {"owner_4_strict", ReadScene::OwnerFour, SAFE_STRICT, SAFE_OK},
    {"owner_5_strict", ReadScene::OwnerFive, SAFE_STRICT, SAFE_BAD_OWNER},
    {"owner_5_any_owner", ReadScene::OwnerFive, SAFE_ALLOW_ANY_OWNER, SAFE_OK},
    {"worst_strict", ReadScene::OwnerFiveWorldWritableTwoLinks, SAFE_STRICT, SAFE_MULTIPLE_LINKS},
    {"worst_links_allowed", ReadScene::OwnerFiveWorldWritableTwoLinks, SAFE_ALLOW_MULTIPLE_LINKS,
     SAFE_WORLD_WRITABLE},
    {"worst_links_and_writable_allowed", ReadScene::OwnerFiveWorldWritableTwoLinks,
     SAFE_ALLOW_MULTIPLE_LINKS | SAFE_ALLOW_WORLD_WRITABLE, SAFE_BAD_OWNER},
    {"worst_relaxed", ReadScene::OwnerFiveWorldWritableTwoLinks, SAFE_RELAXED, SAFE_OK},
};

class ReadForms : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadForms, EveryFormGivesTheSameVerdict) {
  const ReadCase &c = GetParam();
  if (const auto owner = scene_owner(c.scene)) {
    if (const auto why = owner_change_unavailable(*owner)) GTEST_SKIP() << *why;
  }
  if (c.expected == SAFE_OK && (c.flags & SAFE_ALLOW_ANY_OWNER) == 0) {
    if (const auto why = own_files_untrusted()) GTEST_SKIP() << *why;
  }
  const TempDir dir;
  const std::string path = build_read_scene(c.scene, dir);
  // A slot that already holds the opposite verdict shows it is written.
  const SafeFileStatus prefill = c.expected == SAFE_OK ? SAFE_EXISTS : SAFE_OK;

  for (const ReadCall &call : read_calls(c.flags)) {
    SCOPED_TRACE(call.label);
    const auto outcome = run_in_child<Outcome>(RunAs::Self, [&](Outcome &result) {
      result.status = prefill;
      call.call(path.c_str(), &result.status, result);
    });
    ASSERT_TRUE(outcome.has_value()) << "the call blocked or crashed";
    EXPECT_EQ(outcome->status, c.expected);
    EXPECT_EQ(outcome->handle, c.expected == SAFE_OK);
    if (outcome->handle) {
      EXPECT_STREQ(outcome->content, kSceneContent);
      EXPECT_TRUE(outcome->nonblocking);
      EXPECT_TRUE(outcome->close_on_exec);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadForms, testing::ValuesIn(kReadCases), CaseName());

// Only whether a handle came back: the terminal and FIFO checks look at what
// the call did to the object, not at what it read.
FormCall handle_of(const ReadCall &call) {
  return [&call](const char *path, SafeFileStatus *status) {
    Outcome outcome{};
    call.call(path, status, outcome);
    return outcome.handle;
  };
}

// A daemon that is pointed at a terminal must not come under the control of
// whoever holds the terminal's other side, although the check refuses it.
TEST(ReadFormsOnATerminal, NeverMakeItTheControllingTerminal) {
  if (const auto why = terminals_unavailable()) GTEST_SKIP() << *why;
  for (const uint32_t flags : {SAFE_STRICT, SAFE_RELAXED}) {
    for (const ReadCall &call : read_calls(flags)) {
      expect_terminal_refused(call.label, (flags & SAFE_FOLLOW_LINKS) != 0, handle_of(call));
    }
  }
}

// Whoever may place a link where a form that does not follow links reads
// must not get the file it names opened: opening a FIFO lets a writer that
// waits on it go on, as a device may act on being opened.
TEST(ReadFormsOnALinkToAFifo, OpenItOnlyWhenFollowingLinks) {
  for (const uint32_t flags : kLinkFlagSets) {
    for (const ReadCall &call : read_calls(flags)) {
      expect_fifo_behind_link(call.label, PeerEnd::Writer, (flags & SAFE_FOLLOW_LINKS) != 0,
                              handle_of(call));
    }
  }
}

}  // namespace
}  // namespace safefile_test

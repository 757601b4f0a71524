// SPDX-License-Identifier: MIT
// Scratch folders, file scenes and child processes shared by the tests of the
// verified file access library.
#ifndef TESTS_SAFEFILE_TEST_SUPPORT_H
#define TESTS_SAFEFILE_TEST_SUPPORT_H

#include <stdint.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

#include "safefile/safefile.h"
#include "testing/files.h"

namespace safefile_test {

// Every relaxation but link following: the tests that remain are the
// regular-file, symbolic-link and same-file ones.
constexpr uint32_t kAllButFollow =
    SAFE_ALLOW_MULTIPLE_LINKS | SAFE_ALLOW_WORLD_WRITABLE | SAFE_ALLOW_ANY_OWNER;

// Link following off and on, each alone and with every other relaxation.
constexpr uint32_t kLinkFlagSets[] = {SAFE_STRICT, kAllButFollow, SAFE_FOLLOW_LINKS, SAFE_RELAXED};

using TempDir = zel_test::ScratchDir;

// What stands at a path, seen without following a last symbolic link.
enum class Kind { Missing, Regular, Directory, Symlink, Fifo, Other };

Kind kind_at(const std::string &path);
// Permission bits of whatever the path names (links not followed).
mode_t permissions_at(const std::string &path);
uid_t owner_at(const std::string &path);
// The whole content, or nullopt when the path cannot be read.
std::optional<std::string> content_of(const std::string &path);

using zel_test::owner_change_unavailable;
using zel_test::write_file;
void make_directory(const std::string &path, mode_t mode);
void make_symlink(const std::string &target, const std::string &path);
void make_fifo(const std::string &path);
void make_hard_link(const std::string &existing, const std::string &path);
void change_owner(const std::string &path, uid_t uid);

using zel_test::open_descriptors;
// Whether fd still names an open descriptor of this process.
bool descriptor_is_open(int fd);

// Switching user ids needs root.
bool running_as_root();

// The user a child drops to: nobody when root, else this process's own user.
uid_t unprivileged_uid();

// Why this process cannot run code as a user whose files fail the owner test
// (ids 5 and up), or nullopt when it can.
std::optional<std::string> unprivileged_unavailable();

// Why files this process creates fail the owner test, or nullopt when they
// pass it (the process runs as a user id from 0 to 4).
std::optional<std::string> own_files_untrusted();

enum class RunAs { Self, Unprivileged };

namespace detail {
// Forks; the child drops privileges if asked, arms an alarm, runs body and
// sends its bytes back. Returns false when the child died, hung or could not
// change user.
bool run_child(RunAs who, const std::function<void(void *)> &body, void *result,
               size_t result_size);
}  // namespace detail

// Runs body in a child process, so that a call that would block is ended by
// an alarm instead of hanging the test run, and so that dropping to another
// user leaves this process as it was. body sets the fields of a result that
// starts zeroed, padding and all: the whole object crosses a pipe, and a
// copied one may carry padding that was never set, which the memory checker
// then reports in the child's write. nullopt when the child did not finish.
template <typename T>
std::optional<T> run_in_child(RunAs who, const std::function<void(T &result)> &body) {
  static_assert(std::is_trivially_copyable_v<T>, "the result crosses a pipe");
  T result{};
  const auto fill = [&body](void *out) { body(*new (out) T()); };
  const bool finished = detail::run_child(who, fill, &result, sizeof(T));
  if (!finished) return std::nullopt;
  return result;
}

// One open or create form on a path; returns whether it got a handle, which
// it closes.
using FormCall = std::function<bool(const char *path, SafeFileStatus *status)>;

// Why this machine hands out no pseudo-terminal, or nullopt when it does.
std::optional<std::string> terminals_unavailable();

// What one call did to a terminal, seen by a child that leads a session of
// its own without a controlling terminal.
struct TerminalOutcome {
  bool ready;  // the session, the pseudo-terminal and the link were made
  SafeFileStatus status;
  bool handle;
  int tty_error;  // errno of opening /dev/tty afterwards; 0 if it opened
};

// Runs call on the path of a fresh pseudo-terminal, or of a symbolic link to
// it, in a child that called setsid() and holds the terminal's other side.
// nullopt when the child did not finish.
std::optional<TerminalOutcome> call_on_terminal(bool through_link, const FormCall &call);

// Expects call, on a terminal directly and through a link, to be refused and
// to leave its session without a controlling terminal: as no regular file,
// or as a link when it came through one and follows_links is false.
void expect_terminal_refused(const std::string &label, bool follows_links, const FormCall &call);

// The end of a FIFO that a peer waits in a blocking open() for; the call
// under test would open the other one.
enum class PeerEnd { Writer, Reader };

// What one call on a symbolic link to a FIFO did to a peer waiting there.
struct FifoPeerOutcome {
  bool ready;  // the peer was seen waiting in its open before the call
  SafeFileStatus status;
  bool handle;
  bool peer_released;  // the peer's open returned: the call opened the FIFO
};

// Runs call on a symbolic link to a fresh FIFO while a peer waits in a
// blocking open of the end given, then interrupts the peer with a signal: an
// open that the call released returns, one still waiting fails with EINTR.
// nullopt when the call or the peer did not finish.
std::optional<FifoPeerOutcome> call_on_fifo_behind_link(PeerEnd waiting, const FormCall &call);

// Expects call to refuse a link to a FIFO whose peer waits: as a link, with
// the peer left waiting, when follows_links is false; as no regular file,
// after opening the FIFO and so releasing the peer, when it is true.
void expect_fifo_behind_link(const std::string &label, PeerEnd waiting, bool follows_links,
                             const FormCall &call);

// Names each generated test after its table row.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info &info) const {
    return info.param.name;
  }
};

}  // namespace safefile_test

#endif  // TESTS_SAFEFILE_TEST_SUPPORT_H

// SPDX-License-Identifier: MIT
#include "tests/safefile/test_support.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace safefile_test {
namespace {

// nobody / nogroup on Debian; any id above 4 would do.
constexpr uid_t kUnprivilegedId = 65534;
// Generous even for a call under valgrind on a loaded machine; a call that
// blocks ends its case after this long instead of hanging the run.
constexpr unsigned kChildAlarmSeconds = 10;
// The child's exit code when it could not become the unprivileged user.
constexpr int kCouldNotDrop = 99;

[[noreturn]] void fail(const std::string &what, const std::string &path) {
  throw std::runtime_error(what + " " + path + ": " + strerror(errno));
}

struct stat lstat_or_throw(const std::string &path) {
  struct stat st = {};
  if (lstat(path.c_str(), &st) != 0) fail("lstat", path);
  return st;
}

using zel_test::read_all;
using zel_test::write_all;

// How a peer's blocking open of a FIFO ended, as it reports it.
constexpr char kPeerReleased = 'r';
constexpr char kPeerInterrupted = 'i';
constexpr char kPeerFailed = 'f';

// Only there to make a blocking call fail with EINTR.
void interrupt_only(int) {}

// The peer: waits in a blocking open of one end of the FIFO until the other
// end is opened or a SIGUSR1 interrupts it, then reports which.
[[noreturn]] void wait_as_peer(const char *fifo, PeerEnd waiting, int report) {
  alarm(kChildAlarmSeconds);
  struct sigaction action = {};
  action.sa_handler = interrupt_only;  // without SA_RESTART
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGUSR1, &action, nullptr) != 0) _exit(1);
  const int fd = open(fifo, (waiting == PeerEnd::Writer ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
  const char verdict = fd >= 0 ? kPeerReleased : errno == EINTR ? kPeerInterrupted : kPeerFailed;
  _exit(write_all(report, &verdict, 1) ? 0 : 1);
}

// Whether the process sleeps in openat, where a blocking open of a FIFO
// waits for the other end. The kernel's name for that wait says so on any
// machine; the system call's number only natively, since under an emulator
// it is the host's number for the emulator's own call.
bool sleeps_in_open(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::optional<std::string> call = content_of(proc + "/syscall");
  const std::optional<std::string> wait = content_of(proc + "/wchan");
  const std::optional<std::string> stat = content_of(proc + "/stat");
  if (!stat) return false;
  // The state follows the command name, whose parentheses may hold anything.
  const size_t name_end = stat->rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat->size()) return false;
  if ((*stat)[name_end + 2] != 'S') return false;
  if (wait && (*wait == "wait_for_partner" || *wait == "fifo_open")) return true;
  return call && strtol(call->c_str(), nullptr, 10) == SYS_openat;
}

// Polls until the peer waits in its open; false when it never does.
bool wait_until_peer_waits(pid_t pid) {
  constexpr useconds_t kPollMicroseconds = 1000;
  for (unsigned polls = 0; polls < kChildAlarmSeconds * 1000000 / kPollMicroseconds; ++polls) {
    if (sleeps_in_open(pid)) return true;
    usleep(kPollMicroseconds);
  }
  return false;
}

bool become_unprivileged() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 &&
         setuid(kUnprivilegedId) == 0 && geteuid() == kUnprivilegedId;
}

}  // namespace

Kind kind_at(const std::string &path) {
  struct stat st = {};
  if (lstat(path.c_str(), &st) != 0) return Kind::Missing;
  switch (st.st_mode & S_IFMT) {
    case S_IFREG:
      return Kind::Regular;
    case S_IFDIR:
      return Kind::Directory;
    case S_IFLNK:
      return Kind::Symlink;
    case S_IFIFO:
      return Kind::Fifo;
    default:
      return Kind::Other;
  }
}

mode_t permissions_at(const std::string &path) {
  return lstat_or_throw(path).st_mode & 07777;
}

uid_t owner_at(const std::string &path) {
  return lstat_or_throw(path).st_uid;
}

std::optional<std::string> content_of(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(n));
  close(fd);
  if (n < 0) return std::nullopt;
  return content;
}

void make_directory(const std::string &path, mode_t mode) {
  if (mkdir(path.c_str(), 0700) != 0 || chmod(path.c_str(), mode) != 0) fail("mkdir", path);
}

void make_symlink(const std::string &target, const std::string &path) {
  if (symlink(target.c_str(), path.c_str()) != 0) fail("symlink", path);
}

void make_fifo(const std::string &path) {
  if (mkfifo(path.c_str(), 0644) != 0) fail("mkfifo", path);
}

void make_hard_link(const std::string &existing, const std::string &path) {
  if (link(existing.c_str(), path.c_str()) != 0) fail("link", path);
}

void change_owner(const std::string &path, uid_t uid) {
  if (lchown(path.c_str(), uid, static_cast<gid_t>(-1)) != 0) fail("chown", path);
}

bool descriptor_is_open(int fd) {
  return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

bool running_as_root() {
  return geteuid() == 0;
}

uid_t unprivileged_uid() {
  return running_as_root() ? kUnprivilegedId : geteuid();
}

std::optional<std::string> unprivileged_unavailable() {
  // An id that can own files can also be switched to.
  if (running_as_root()) return owner_change_unavailable(kUnprivilegedId);
  if (geteuid() > 4) return std::nullopt;
  return "running as user id " + std::to_string(geteuid()) +
         ", which is trusted, and without root to switch to another user";
}

std::optional<std::string> own_files_untrusted() {
  if (geteuid() <= 4) return std::nullopt;
  return "files made by user id " + std::to_string(geteuid()) +
         " fail the owner test; run as root to cover this case";
}

std::optional<std::string> terminals_unavailable() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return std::string("no pseudo-terminal: ") + strerror(errno);
  close(master);
  return std::nullopt;
}

std::optional<TerminalOutcome> call_on_terminal(bool through_link, const FormCall &call) {
  const TempDir dir;
  return run_in_child<TerminalOutcome>(RunAs::Self, [&](TerminalOutcome &outcome) {
    // A forked child leads no process group, so it may start a session.
    if (setsid() < 0) return;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    char name[64];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
      return;
    }
    std::string path = name;
    if (through_link) {
      path = dir / "terminal";
      if (symlink(name, path.c_str()) != 0) return;
    }
    outcome.ready = true;
    outcome.handle = call(path.c_str(), &outcome.status);
    // O_NOCTTY here too, so that only the call under test can have made the
    // terminal this session's own. The master stays open until the child
    // exits, so that the terminal is not hung up in between.
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    outcome.tty_error = tty < 0 ? errno : 0;
  });
}

void expect_terminal_refused(const std::string &label, bool follows_links, const FormCall &call) {
  for (const bool through_link : {false, true}) {
    SCOPED_TRACE(label + (through_link ? " through a link" : " directly"));
    const auto outcome = call_on_terminal(through_link, call);
    ASSERT_TRUE(outcome.has_value()) << "the call blocked or crashed";
    ASSERT_TRUE(outcome->ready) << "no session with a pseudo-terminal";
    EXPECT_EQ(outcome->status, through_link && !follows_links ? SAFE_IS_SYMLINK : SAFE_NOT_REGULAR);
    EXPECT_FALSE(outcome->handle);
    EXPECT_EQ(outcome->tty_error, ENXIO);
  }
}

std::optional<FifoPeerOutcome> call_on_fifo_behind_link(PeerEnd waiting, const FormCall &call) {
  const TempDir dir;
  const std::string fifo = dir / "fifo";
  const std::string link = dir / "link";
  make_fifo(fifo);
  make_symlink("fifo", link);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
  fflush(nullptr);
  const pid_t peer = fork();
  if (peer < 0) {
    close(report[0]);
    close(report[1]);
    return std::nullopt;
  }
  if (peer == 0) {
    close(report[0]);
    wait_as_peer(fifo.c_str(), waiting, report[1]);
  }
  close(report[1]);

  std::optional<FifoPeerOutcome> outcome = FifoPeerOutcome{false, SAFE_OK, false, false};
  if (wait_until_peer_waits(peer)) {
    outcome = run_in_child<FifoPeerOutcome>(RunAs::Self, [&](FifoPeerOutcome &called) {
      called.ready = true;
      called.handle = call(link.c_str(), &called.status);
    });
  }
  // Sent only once the call is over, so that whatever the call did to the
  // FIFO has already decided how the peer's open ends.
  kill(peer, outcome && outcome->ready ? SIGUSR1 : SIGKILL);
  char verdict = kPeerFailed;
  const bool reported = read_all(report[0], &verdict, 1);
  close(report[0]);
  while (waitpid(peer, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!outcome || !outcome->ready) return outcome;
  if (!reported || verdict == kPeerFailed) return std::nullopt;
  outcome->peer_released = verdict == kPeerReleased;
  return outcome;
}

void expect_fifo_behind_link(const std::string &label, PeerEnd waiting, bool follows_links,
                             const FormCall &call) {
  SCOPED_TRACE(label);
  const auto outcome = call_on_fifo_behind_link(waiting, call);
  ASSERT_TRUE(outcome.has_value()) << "the call or the waiting peer did not finish";
  ASSERT_TRUE(outcome->ready) << "the peer was never seen waiting in open()";
  EXPECT_EQ(outcome->status, follows_links ? SAFE_NOT_REGULAR : SAFE_IS_SYMLINK);
  EXPECT_FALSE(outcome->handle);
  EXPECT_EQ(outcome->peer_released, follows_links)
      << (follows_links ? "the peer still waits" : "the call opened the FIFO behind the link");
}

namespace detail {

bool run_child(RunAs who, const std::function<void(void *)> &body, void *result,
               size_t result_size) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return false;
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(channel[0]);
    close(channel[1]);
    return false;
  }
  if (pid == 0) {
    close(channel[0]);
    alarm(kChildAlarmSeconds);
    if (who == RunAs::Unprivileged && !become_unprivileged()) _exit(kCouldNotDrop);
    std::vector<char> out(result_size);
    body(out.data());
    _exit(write_all(channel[1], out.data(), out.size()) ? 0 : 1);
  }
  close(channel[1]);
  // The child's alarm bounds this read: a dead child closes the pipe.
  const bool received = read_all(channel[0], result, result_size);
  close(channel[0]);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  return received && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

}  // namespace detail
}  // namespace safefile_test

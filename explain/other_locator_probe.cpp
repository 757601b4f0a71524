// SPDX-License-Identifier: MIT
#include "explain/other_locator_probe.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "explain/address_fact.h"
#include "explain/names.h"
#include "explain/plugin_probe.h"
#include "explain/verdict.h"

namespace {

// Forks a child that runs a foreign locate plug-in and sends a fixed-size record down a pipe after
// each step that returns, while the parent collects the bytes under a deadline.
// probe_other_locator joins the two sides: run_child makes the calls, drain and child_ended serve
// the wait loop, read_probe_records turns the bytes into facts, and the wait status then tells a
// crash from an early exit. Since a record follows its step, the first one absent marks where a
// run stopped, which stopped_step relies on. ask_other_locators repeats this along the folder
// until the verdict is settled.
constexpr size_t kLookupCount = std::size(kProbedSocketTypes);
// Load, init, the addresses and results of every lookup, fini.
constexpr size_t kMaxRecords = 3 + kLookupCount * (kOtherLocatorMaxAddresses + 1);
// With two socket types and 256 addresses each this is 3 + 2 * 257 = 517 records of 256 bytes, or
// 132352 bytes: a full report from run_child just fits.
constexpr size_t kMaxReportBytes = kMaxRecords * sizeof(ProbeRecord);
// How often a child that has not ended yet is looked at again.
constexpr int kPollMilliseconds = 20;

// --- the child's side ---

void send_record(int fd, const ProbeRecord &record) {
  // Under PIPE_BUF bytes, so one write puts the whole record in the pipe.
  while (write(fd, &record, sizeof record) < 0 && errno == EINTR) {
  }
}

// The record starts zeroed and the copy stops one byte short of the field, so a text over 235
// bytes is cut and still ends in the NUL that read_probe_records insists on.
ProbeRecord record_of(char step, int32_t value, const char *text = "") {
  ProbeRecord record = {};
  record.step = step;
  record.value = value;
  strncpy(record.text, text, sizeof record.text - 1);
  return record;
}

// Handed to the plug-in as callback data; a new one per lookup makes the address limit count for
// each lookup by itself.
struct ChildLookup {
  int fd;
  size_t sent = 0;
};

// Every address is taken, as the library's own callback does.
int send_address(void *data, int socket_type, struct sockaddr *address) {
  auto *lookup = static_cast<ChildLookup *>(data);
  // Beyond the limit the address is dropped but 0 still goes back, so the plug-in carries on as it
  // would in a client and the report stays within kMaxReportBytes.
  if (lookup->sent == kOtherLocatorMaxAddresses) return 0;
  const AddressFact fact = address_fact(socket_type, address);
  ProbeRecord record = record_of(probe_step::kAddress, 0, fact.address.c_str());
  record.socket_type = socket_type;
  record.family = address != nullptr ? address->sa_family : -1;
  record.port = fact.port;
  send_record(lookup->fd, record);
  ++lookup->sent;
  return 0;
}

// The plug-in prints nothing into the report, and reads nothing meant for
// the command.
void quiet_standard_streams() {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
  close(null);
}

// A fault ends the child as it ends a client, whatever handlers the command
// itself runs with (a sanitizer's, say).
void default_fault_handlers() {
  // The default action lets the signal kill the child, which is what the parent's WIFSIGNALED test
  // needs to see.
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
    signal(fault, SIG_DFL);
  // A signal mask survives fork, so one that the command had blocked is unblocked here.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void run_child(int fd, const std::string &path, enum locate_service_type service_type,
                            const std::string &realm) {
  // As leader of its own group the child can be killed together with whatever the plug-in starts.
  setpgid(0, 0);
  default_fault_handlers();
  quiet_standard_streams();
  // The plug-in may read its context, as it may in any client.
  krb5_context context = nullptr;
  // Without a context the probe goes on, and init is handed null.
  if (krb5_init_context(&context) != 0) context = nullptr;
  // RTLD_NOW makes an unresolved symbol a load failure here instead of a death in a later call.
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char *error = dlerror();
    send_record(fd,
                record_of(probe_step::kLoadFailed, 0, error != nullptr ? error : "dlopen failed"));
    // _exit skips the exit handlers and the buffered output inherited from the command, which
    // would otherwise run or be written a second time.
    _exit(0);
  }
  const auto *table =
      static_cast<const krb5plugin_service_locate_ftable *>(dlsym(library, "service_locator"));
  if (table == nullptr || table->init == nullptr || table->lookup == nullptr ||
      table->fini == nullptr) {
    send_record(fd, record_of(probe_step::kLoadFailed, 0,
                              "service_locator has an empty init, lookup or fini slot"));
    _exit(0);
  }
  // Sent before init is called, so that a crash there counts against init and not against the
  // load.
  send_record(fd, record_of(probe_step::kLoaded, table->minor_version));
  void *cell = nullptr;
  const krb5_error_code init_result = table->init(context, &cell);
  send_record(fd, record_of(probe_step::kInit, init_result));
  // The library neither asks nor finishes a plug-in whose init failed.
  if (init_result != 0) _exit(0);
  for (int socket_type : kProbedSocketTypes) {
    ChildLookup lookup{fd};
    // send_address runs inside this lookup call, so the address records go out ahead of the result
    // record that closes them.
    ProbeRecord result =
        record_of(probe_step::kLookup, table->lookup(cell, service_type, realm.c_str(), socket_type,
                                                     AF_UNSPEC, send_address, &lookup));
    result.socket_type = socket_type;
    send_record(fd, result);
  }
  table->fini(cell);
  send_record(fd, record_of(probe_step::kFinished, 0));
  _exit(0);
}

// --- the parent's side ---

long long now_milliseconds() {
  // The monotonic clock keeps a change of the system time from moving the deadline.
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Takes in what the pipe holds now; false once it is at its end.
bool drain(int fd, std::vector<unsigned char> &bytes, bool &too_long) {
  unsigned char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) return false;
    // EAGAIN means the pipe is empty for now but still has a writer; an interrupted read is simply
    // taken up in the next round.
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (bytes.size() + static_cast<size_t>(n) > kMaxReportBytes) {
      too_long = true;
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

// Whether the child has ended, left unreaped so that its pid, and so its
// process group's, stays its own.
bool child_ended(pid_t child) {
  siginfo_t info = {};
  // When no child has ended, WNOHANG also returns 0 and leaves si_pid at 0, hence the comparison
  // with the pid.
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child;
}

int reap(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string garbled(size_t index, const char *why) {
  return "its report is garbled at record " + std::to_string(index + 1) + ": " + why;
}

}  // namespace

void read_probe_records(const unsigned char *bytes, size_t size, OtherLocatorFacts &facts) {
  const size_t count = size / sizeof(ProbeRecord);
  // Addresses gather here until their lookup's result arrives; those of a lookup that never
  // returned do not reach facts.
  LookupFact pending;
  // Facts taken in from earlier records stay; the fault marks the report as a whole.
  auto fail = [&](size_t index, const char *why) {
    facts.fault = ProbeFault::kNoReport;
    facts.no_report_reason = garbled(index, why);
  };
  for (size_t i = 0; i < count; ++i) {
    ProbeRecord record;
    // Copied out because the byte buffer promises no alignment for a ProbeRecord.
    memcpy(&record, bytes + i * sizeof record, sizeof record);
    if (memchr(record.text, '\0', sizeof record.text) == nullptr)
      return fail(i, "a text without its end");
    // An init_result not yet set compares unequal to 0, so lookup records ahead of a successful
    // init are refused as well.
    const bool in_lookups =
        facts.init_result == 0 && !facts.finished && facts.lookups.size() < kLookupCount;
    switch (record.step) {
      case probe_step::kLoaded:
      case probe_step::kLoadFailed:
        if (facts.loaded) return fail(i, "a second load");
        facts.loaded = record.step == probe_step::kLoaded;
        if (*facts.loaded) {
          facts.minor_version = record.value;
        } else {
          facts.load_error = record.text;
        }
        break;
      case probe_step::kInit:
        // loaded is unset, true or false: an init is refused both before any load and after a
        // failed one.
        if (facts.loaded != true || facts.init_result) return fail(i, "an init out of order");
        facts.init_result = record.value;
        break;
      case probe_step::kAddress:
        if (!in_lookups) return fail(i, "an address outside a lookup");
        if (pending.addresses.size() == kOtherLocatorMaxAddresses)
          return fail(i, "too many addresses");
        {
          AddressFact address;
          address.family = family_name(record.family);
          address.socket_type = socket_type_name(record.socket_type);
          address.address = record.text;
          address.port = record.port;
          pending.addresses.push_back(std::move(address));
        }
        break;
      case probe_step::kLookup:
        // The count of finished lookups is the index of the next expected socket type; in_lookups
        // is tested first and keeps that index in range.
        if (!in_lookups || record.socket_type != kProbedSocketTypes[facts.lookups.size()])
          return fail(i, "a lookup out of order");
        pending.socket_type = record.socket_type;
        pending.result = record.value;
        facts.lookups.push_back(std::move(pending));
        pending = LookupFact{};
        break;
      case probe_step::kFinished:
        if (facts.lookups.size() != kLookupCount || facts.finished)
          return fail(i, "a fini out of order");
        facts.finished = true;
        break;
      default:
        return fail(i, "an unknown step");
    }
  }
  // For example, 600 bytes hold two whole records and 88 bytes over, reported as record 3 cut
  // short.
  if (size % sizeof(ProbeRecord) != 0) fail(count, "a record cut short");
}

bool run_complete(const OtherLocatorFacts &facts) {
  // A run has three proper ends: the load failed, init returned an error, or fini returned. An
  // unset loaded is not equal to false and so does not count.
  return facts.loaded == false || (facts.init_result && *facts.init_result != 0) || facts.finished;
}

StoppedStep stopped_step(const OtherLocatorFacts &facts) {
  // The words below name the socket types by position, so a change to kProbedSocketTypes must stop
  // the build here.
  static_assert(kLookupCount == 2 && kProbedSocketTypes[0] == SOCK_DGRAM &&
                kProbedSocketTypes[1] == SOCK_STREAM);
  // Meant for a run that is not complete. With load, init and one lookup on record, say, the
  // stream lookup was the step under way.
  if (!facts.loaded) return {"load", "while it was loaded"};
  if (!facts.init_result) return {"init", "in init"};
  if (facts.lookups.empty()) return {"lookup_dgram", "in the SOCK_DGRAM lookup"};
  if (facts.lookups.size() == 1) return {"lookup_stream", "in the SOCK_STREAM lookup"};
  return {"fini", "in fini"};
}

OtherLocatorFacts probe_other_locator(const std::string &path,
                                      enum locate_service_type service_type,
                                      const std::string &realm) {
  OtherLocatorFacts facts;
  facts.path = path;
  int pipe_fds[2];
  // Close-on-exec keeps a program that the plug-in starts from holding the pipe open.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    facts.fault = ProbeFault::kNoReport;
    facts.no_report_reason = std::string("no pipe to a child: ") + strerror(errno);
    return facts;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    run_child(pipe_fds[1], path, service_type, realm);
  }
  // While the parent held a write end itself, read would never report the end of the pipe.
  close(pipe_fds[1]);
  if (child < 0) {
    close(pipe_fds[0]);
    facts.fault = ProbeFault::kNoReport;
    facts.no_report_reason = std::string("no child process: ") + strerror(errno);
    return facts;
  }
  // Set on both sides, so that the group exists whoever runs first.
  setpgid(child, child);
  // drain reads until nothing is left, which on a blocking pipe would wait past the deadline.
  fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  std::vector<unsigned char> bytes;
  bool too_long = false;
  bool open = true;
  bool ended = false;
  const long long deadline = now_milliseconds() + kOtherLocatorSeconds * 1000LL;
  while (!ended && !too_long) {
    const long long left = deadline - now_milliseconds();
    if (left <= 0) break;
    if (open) {
      struct pollfd waiting = {pipe_fds[0], POLLIN, 0};
      // The wait is cut into short slices because the child's end need not wake poll: a process it
      // started may still hold the pipe.
      poll(&waiting, 1, static_cast<int>(std::min<long long>(left, kPollMilliseconds)));
      open = drain(pipe_fds[0], bytes, too_long);
    } else {
      // Once the pipe is at its end poll would return at once, so a child that still runs is
      // waited for by sleeping.
      struct timespec pause = {0, kPollMilliseconds * 1000000L};
      nanosleep(&pause, nullptr);
    }
    ended = child_ended(child);
  }
  // What the child wrote before it ended is all in the pipe by now.
  if (ended && open && !too_long) drain(pipe_fds[0], bytes, too_long);
  close(pipe_fds[0]);
  // Whatever it started goes with it.
  kill(-child, SIGKILL);
  // Reaches the child directly in case it is no longer in that group; without this, reap could
  // wait forever.
  if (!ended) kill(child, SIGKILL);
  const int status = reap(child);

  // Parsed for a killed child too, so that the steps it did finish are kept.
  read_probe_records(bytes.data(), bytes.size(), facts);
  if (too_long) {
    facts.fault = ProbeFault::kNoReport;
    facts.no_report_reason =
        "its report was longer than " + std::to_string(kMaxReportBytes) + " bytes";
  }
  // With an unreadable report the way the child ended is left out.
  if (facts.fault == ProbeFault::kNoReport) return facts;
  // Tested before the wait status, since the SIGKILL sent above would otherwise pass for a crash.
  if (!ended) {
    facts.fault = ProbeFault::kHung;
  } else if (WIFSIGNALED(status)) {
    facts.fault = ProbeFault::kCrashed;
    facts.signal = WTERMSIG(status);
  } else if (!run_complete(facts)) {
    // The plug-in ended the process itself, by calling exit for instance, before the last step was
    // reported.
    facts.fault = ProbeFault::kExited;
    facts.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  }
  return facts;
}

std::vector<OtherLocatorFacts> ask_other_locators(const LocatorFolderFacts &folder,
                                                  const PluginFacts &plugin,
                                                  enum locate_service_type service_type,
                                                  const std::string &realm) {
  std::vector<OtherLocatorFacts> others;
  for (const LocatorObject &object : folder.locators) {
    // Judged anew before each object with the answers so far, so no child is started for a plug-in
    // behind the one that settles the matter.
    if (decide(folder_runs(folder, others, plugin)).uses != ClientUses::kNoPlugin) break;
    // This plug-in's own answer is already in plugin, so it is passed over and others can be
    // shorter than the folder's list.
    if (!object.this_plugin)
      others.push_back(probe_other_locator(object.path, service_type, realm));
  }
  return others;
}

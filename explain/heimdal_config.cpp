// SPDX-License-Identifier: MIT
#include "explain/heimdal_config.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Its library hangs or crashes in the child alone; this long at most.
constexpr int kChildMilliseconds = 10000;

// Its types, by their shape: a context is an opaque pointer.
using InitContext = int (*)(void **context);
using FreeContext = void (*)(void *context);
using GetStrings = char **(*)(void *context, const void *section, ...);
using FreeStrings = void (*)(char **strings);
using GetErrorMessage = const char *(*)(void *context, int code);

// Loops because write may take only part of the text. A failed write is dropped in silence; the
// parent notices it by the lines that never arrive.
void put(int fd, const std::string &line) {
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// "/a/b.so" gives "/a", "/b.so" gives "/" and a bare "b.so" gives ".".
std::string folder_of(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The child's side: one line a fact, "missing", "library PATH",
// "error TEXT", "set" when plugin_dir is, "dir VALUE" (one a folder), then
// "done".
[[noreturn]] void report_heimdal(int fd) {
  const std::string soname(kHeimdalLibrary);
  // RTLD_NOW binds every symbol at load, so a library that cannot be bound fails here and counts
  // as missing too.
  void *library = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    put(fd, "missing");
    // _exit, not exit: the forked child must not run the parent's exit handlers or flush its copy
    // of the parent's stdio buffers.
    _exit(0);
  }
  auto init = reinterpret_cast<InitContext>(dlsym(library, "krb5_init_context"));
  auto free_context = reinterpret_cast<FreeContext>(dlsym(library, "krb5_free_context"));
  auto get_strings = reinterpret_cast<GetStrings>(dlsym(library, "krb5_config_get_strings"));
  auto free_strings = reinterpret_cast<FreeStrings>(dlsym(library, "krb5_config_free_strings"));
  auto message = reinterpret_cast<GetErrorMessage>(dlsym(library, "krb5_get_error_message"));
  Dl_info info{};
  // dlopen was given only a soname, so the path the loader chose is asked for through the address
  // of one of its functions. It goes out before the symbol check, so the parent learns it even
  // when that check fails.
  if (init != nullptr && dladdr(reinterpret_cast<void *>(init), &info) != 0 &&
      info.dli_fname != nullptr)
    put(fd, std::string("library ") + info.dli_fname);
  if (init == nullptr || free_context == nullptr || get_strings == nullptr ||
      free_strings == nullptr || message == nullptr) {
    put(fd, "error its library lacks krb5_init_context or krb5_config_get_strings");
    _exit(0);
  }
  void *context = nullptr;
  if (const int code = init(&context); code != 0) {
    const char *text = message(nullptr, code);
    put(fd, std::string("error ") + (text != nullptr ? text : "krb5_init_context failed"));
    _exit(0);
  }
  if (char **dirs = get_strings(context, nullptr, "libdefaults", "plugin_dir", nullptr)) {
    // Sent apart from the values, so that the parent can tell a configured plugin_dir from the
    // built-in default.
    put(fd, "set");
    for (char **dir = dirs; *dir != nullptr; ++dir) put(fd, std::string("dir ") + *dir);
    free_strings(dirs);
  }
  free_context(context);
  // Comes last: a crash in any call above leaves it unsent, and the parent then reports that the
  // child ended early.
  put(fd, "done");
  _exit(0);
}

// Everything the child wrote, or as much as it wrote before the bound.
std::string read_child(int fd, bool &timed_out) {
  std::string out;
  char buffer[4096];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int n = poll(&ready, 1, kChildMilliseconds);
    if (n == 0) {
      timed_out = true;
      return out;
    }
    if (n < 0) return out;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // Zero is the end of the pipe, reached once the child has ended and no write end is left open.
    if (got <= 0) return out;
    out.append(buffer, static_cast<size_t>(got));
  }
}

// Sets done on "missing", "error" or "done", the lines after which the child says nothing more. A
// last line without its newline is dropped, so a path cut short is never taken for a whole one.
void take_lines(const std::string &text, HeimdalFacts &facts, bool &done) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Only the first space splits: "dir /a b" gives "dir" and "/a b". Without a space, npos makes
    // the word the whole line.
    const size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "missing") {
      facts.installed = false;
      done = true;
    } else if (word == "library") {
      facts.library = rest;
    } else if (word == "error") {
      facts.error = rest;
      done = true;
    } else if (word == "set") {
      facts.plugin_dir_set = true;
    } else if (word == "dir") {
      facts.plugin_dirs.push_back(rest);
    } else if (word == "done") {
      done = true;
    }
  }
}

}  // namespace

bool names_folder(const std::vector<std::string> &folders, const std::string &plugin_folder) {
  struct stat ours = {};
  // Device and inode are compared below, so without a record of the plug-in's own folder nothing
  // can match.
  if (stat(plugin_folder.c_str(), &ours) != 0) return false;
  for (const std::string &folder : folders) {
    struct stat named = {};
    if (stat(folder.c_str(), &named) == 0 && named.st_dev == ours.st_dev &&
        named.st_ino == ours.st_ino)
      return true;
  }
  return false;
}

HeimdalFacts probe_heimdal(const std::string &plugin_path) {
  HeimdalFacts facts;
  facts.plugin_folder = folder_of(plugin_path);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    facts.error = "cannot make a pipe for the child that reads its configuration";
    return facts;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    // Does not return, so the child never reaches the parent's code below.
    report_heimdal(pipe_fds[1]);
  }
  // The parent's copy of the write end must go before reading, or the pipe would never end and
  // each run would wait out the poll.
  close(pipe_fds[1]);
  if (child < 0) {
    close(pipe_fds[0]);
    facts.error = "cannot start the child that reads its configuration";
    return facts;
  }
  bool timed_out = false;
  const std::string text = read_child(pipe_fds[0], timed_out);
  close(pipe_fds[0]);
  // Must come before waitpid, which would otherwise block for as long as the child hangs.
  if (timed_out) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Assumed until a "missing" line clears it, so a library that crashes or hangs still counts as
  // installed.
  facts.installed = true;
  bool done = false;
  take_lines(text, facts, done);
  if (!done) {
    facts.error = timed_out ? "its library did not answer within 10 seconds"
                            : "its library ended the child that read its configuration (" +
                                  std::string(WIFSIGNALED(status) ? strsignal(WTERMSIG(status))
                                                                  : "no answer") +
                                  ")";
  }
  if (!facts.installed || !facts.error.empty()) return facts;
  // A library at /x/lib/libkrb5.so.26 gives "/x/lib/../lib/plugin/krb5"; stat resolves the ".."
  // when folders are compared.
  facts.default_dir = folder_of(facts.library) + std::string(kHeimdalDefaultFromLibraryFolder);
  // A configured plugin_dir replaces the default folder, it does not add to it.
  facts.asks_plugin = names_folder(
      facts.plugin_dir_set ? facts.plugin_dirs : std::vector<std::string>{facts.default_dir},
      facts.plugin_folder);
  return facts;
}

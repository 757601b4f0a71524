#include "bench/cache_fixture.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bench_fixture {
namespace {

const char *namespace_folder(const char *variable) {
  const char *folder = getenv(variable);
  if (folder == nullptr) {
    throw std::runtime_error(std::string(variable) +
                             " is not set: run through tests/namespace/run_in_namespace.sh "
                             "(scripts/bench.sh does)");
  }
  return folder;
}

// Whether path already holds text: a second benchmark process started beside
// the first must not swap the file under the first one's lookups, which the
// verified open would rightly refuse.
bool holds(const std::string &path, const std::string &text) {
  std::ifstream in(path, std::ios::binary);
  return in && std::string(std::istreambuf_iterator<char>(in), {}) == text;
}

// Root-owned, 0644, one link: a file the strict verified open accepts. Put in
// place by rename, so that benchmark processes running side by side never
// read one another's half-written file.
void write_file(const std::string &path, const std::string &text) {
  if (holds(path, text)) return;
  const std::string draft = path + ".draft." + std::to_string(getpid());
  const int fd = open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + draft);
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       fchmod(fd, 0644) == 0;
  close(fd);
  if (!written || rename(draft.c_str(), path.c_str()) != 0) {
    unlink(draft.c_str());
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace

void write_cache_files() {
  (void)namespace_folder("ZEL_NS_STATE");
  write_file(kRealmFilePath,
             std::string("KDC:") + kRealmFileHost + ",\nKPASSWD:" + kRealmFileHost + ",\n");
  write_file(kDomainFilePath, "beta.test");
  write_file(kDomainControllerPath, kDomainControllerHost);
}

std::string write_agent_script() {
  const std::string path = std::string(namespace_folder("ZEL_NS_ROOT")) + "/agent.script";
  write_file(path,
             "session open\n"
             "status 2 0\n"
             "addr 2 127.0.0.1 88 dgram\n"
             "addr 2 127.0.0.2 88 dgram\n"
             "addr 2 127.0.0.3 88 dgram\n"
             "status 3 36\n");
  return path;
}

}  // namespace bench_fixture

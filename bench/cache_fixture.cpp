// SPDX-License-Identifier: MIT
#include "bench/cache_fixture.h"
#include "support/services.h"

#include <string>

#include "testing/files.h"
#include "testing/state_dir.h"

namespace bench_fixture {
namespace {

// Whether path already holds text: a second benchmark process started beside
// the first must not swap the file under the first one's lookups, which the
// verified open would rightly refuse.
bool holds(const std::string &path, const std::string &text) {
  return zel_test::content_of(path) == text;
}

// Root-owned, 0644, one link: a file the strict verified open accepts, put
// in place whole, so that benchmark processes running side by side never
// read one another's half-written file.
void write_file(const std::string &path, const std::string &text) {
  zel_test::require_private_state_dir();
  if (!holds(path, text)) zel_test::replace_file(path, text);
}

}  // namespace

void write_cache_files() {
  const std::string kdc_key = services::service_row(locate_service_kdc)->key;
  const std::string kpasswd_key = services::service_row(locate_service_kpasswd)->key;
  write_file(kRealmFilePath.c_str(),
             kdc_key + kRealmFileHost + ",\n" + kpasswd_key + kRealmFileHost + ",\n");
  write_file(cache_layout::kDomainFile.c_str(), std::string(kDomainRealmLowered));
  write_file(cache_layout::kDomainControllerFile.c_str(), kDomainControllerHost);
}

std::string write_agent_script() {
  return zel_test::write_standin_script(
      "session open\n"
      "status 2 0\n"
      "addr 2 127.0.0.1 88 dgram\n"
      "addr 2 127.0.0.2 88 dgram\n"
      "addr 2 127.0.0.3 88 dgram\n"
      "status 3 36\n");
}

}  // namespace bench_fixture

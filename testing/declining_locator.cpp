// SPDX-License-Identifier: MIT
// A locate plug-in that the Kerberos library loads and asks, and that never
// has an answer: the floor of the benchmarks' kinit figure (what loading and
// asking any plug-in costs), and the other locator that the explain command
// finds beside ours on a domain-joined host.
#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>
#include <sys/socket.h>

namespace {

krb5_error_code declining_init(krb5_context, void **data) {
  *data = nullptr;
  return 0;
}

void declining_fini(void *) {}

krb5_error_code declining_lookup(void *, enum locate_service_type, const char *, int, int,
                                 int (*)(void *, int, struct sockaddr *), void *) {
  return KRB5_PLUGIN_NO_HANDLE;
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const krb5plugin_service_locate_ftable service_locator = {0, declining_init, declining_fini,
                                                          declining_lookup};

// SPDX-License-Identifier: MIT
// Another locate plug-in, such as a domain-joined host has beside ours: it
// declines every lookup, so only its place in the folder matters.
#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>

namespace {

krb5_error_code other_init(krb5_context, void **data) {
  *data = nullptr;
  return 0;
}

void other_fini(void *) {}

krb5_error_code other_lookup(void *, enum locate_service_type, const char *, int, int,
                             int (*)(void *, int, struct sockaddr *), void *) {
  return KRB5_PLUGIN_NO_HANDLE;
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const krb5plugin_service_locate_ftable service_locator = {0, other_init, other_fini, other_lookup};

// SPDX-License-Identifier: MIT
// A locate plug-in that takes down the process asking it, for the explain
// command's probe of the other plug-ins in the folder: its datagram lookup
// crashes when ZEL_FAULTY_LOCATOR is "crash" and never returns when it is
// "hang"; otherwise it declines, as declining_locator does.
#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

krb5_error_code faulty_init(krb5_context, void **data) {
  *data = nullptr;
  return 0;
}

void faulty_fini(void *) {}

krb5_error_code faulty_lookup(void *, enum locate_service_type, const char *, int socket_type, int,
                              int (*)(void *, int, struct sockaddr *), void *) {
  const char *fault = getenv("ZEL_FAULTY_LOCATOR");
  if (socket_type == SOCK_DGRAM && fault != nullptr) {
    if (strcmp(fault, "crash") == 0) raise(SIGSEGV);
    if (strcmp(fault, "hang") == 0) {
      for (;;) pause();
    }
  }
  return KRB5_PLUGIN_NO_HANDLE;
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const krb5plugin_service_locate_ftable service_locator = {0, faulty_init, faulty_fini,
                                                          faulty_lookup};

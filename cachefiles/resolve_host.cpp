// SPDX-License-Identifier: MIT
#include <netdb.h>
#include <sys/socket.h>

#include "cachefiles/cachefiles.h"

// The cache files name hosts, the host library wants addresses: IPv4 only,
// on the service's well-known port, given as its decimal text, with the
// caller's socket type.
krb5_error_code resolve_host(const char *host, struct addrinfo **list_out, int32_t socket_type,
                             const char *port_text, int32_t *resolver_error) {
  int32_t unreported = 0;
  if (resolver_error == nullptr) resolver_error = &unreported;
  *resolver_error = 0;
  if (list_out == nullptr) return KRB5KDC_ERR_SERVER_NOMATCH;
  *list_out = nullptr;

  struct addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = socket_type;

  struct addrinfo *list = nullptr;
  *resolver_error = getaddrinfo(host, port_text, &hints, &list);
  if (*resolver_error != 0) return KRB5KDC_ERR_SERVER_NOMATCH;
  *list_out = list;
  return 0;
}

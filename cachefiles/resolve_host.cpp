#include <netdb.h>
#include <stdio.h>
#include <sys/socket.h>

#include "cachefiles/cachefiles.h"

// The cache files name hosts, the host library wants addresses: IPv4 only,
// on the service's well-known port, with the caller's socket type.
krb5_error_code resolve_host(const char *host, struct addrinfo **list_out, int32_t socket_type,
                             int32_t port) {
  if (list_out == nullptr) return KRB5KDC_ERR_SERVER_NOMATCH;
  *list_out = nullptr;

  struct addrinfo hints {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = socket_type;

  char port_text[100];
  (void)snprintf(port_text, sizeof port_text, "%d", port);

  struct addrinfo *list = nullptr;
  if (getaddrinfo(host, port_text, &hints, &list) != 0) return KRB5KDC_ERR_SERVER_NOMATCH;
  *list_out = list;
  return 0;
}

/* SPDX-License-Identifier: MIT */
/* Preloaded into a memcheck run to leak every address list on purpose, so
 * that the run shows its filter catches a leak made through the plug-in. */
#include <netdb.h>

void freeaddrinfo(struct addrinfo *list) {
  (void)list;
}

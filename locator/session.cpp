// SPDX-License-Identifier: MIT
#include <errno.h>
#include <stdlib.h>

#include "locator/agent_client.h"
#include "locator/locator.h"

// One session cell per Kerberos context; the agent's own process must not
// ask itself for servers, so set-up declines there.
krb5_error_code locator_init(krb5_context /*context*/, void **slot) {
  if (zelIsSelfTolvanex() == 1) return -1;
  *slot = nullptr;

  auto *cell = static_cast<LocatorCell *>(malloc(sizeof(LocatorCell)));
  if (cell == nullptr) return ENOMEM;
  cell->session = nullptr;
  // Without a session every lookup goes to the cache files; that is no error.
  (void)zelSessionOpen(kZelSessionKind, kZelSessionVersion, &cell->session);
  *slot = cell;
  return 0;
}

// The session belongs to the agent's library and the cell to us: both end
// with the context.
void locator_fini(void *cell) {
  auto *owned = static_cast<LocatorCell *>(cell);
  (void)zelSessionClose(owned->session);
  free(owned);
}

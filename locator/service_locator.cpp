// SPDX-License-Identifier: MIT
#include "locator/locator.h"

// The one symbol the shared object exports. constinit makes any initialiser
// that would need code at load time a compile error.
constinit const krb5plugin_service_locate_ftable service_locator = {
    0,
    locator_init,
    locator_fini,
    locator_lookup_entry,
};

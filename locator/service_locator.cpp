#include "locator/locator.h"

// The one symbol the shared object exports. Constant-initialised, so loading
// the object runs no code of ours.
const krb5plugin_service_locate_ftable service_locator = {
    0,
    locator_init,
    locator_fini,
    locator_lookup,
};

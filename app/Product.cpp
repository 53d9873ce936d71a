/*
 * Builds the program's identity from build macros, with fallbacks for those left undefined.
 */
#include "app/Product.h"

#ifndef GHOST_APP_ID
#define GHOST_APP_ID "com.moltrix.ghost"
#endif
#ifndef GHOST_VERSION
#define GHOST_VERSION "0.0.0"
#endif

namespace ghost::app {

ProductIdentity ghostProduct() {
    return {"ghost", GHOST_APP_ID, GHOST_VERSION};
}

} // namespace ghost::app

// Compiled into each program that links the installed ghost::testing, so its headless engines
// read the installed share/ghost/assets rather than the folder the package was built from.
#include "testing/HeadlessEngine.h"

namespace {

[[maybe_unused]] const bool g_installedAssetsSet =
    (ghost::testing::setDefaultAssetsDir(GHOST_INSTALLED_ASSETS_DIR), true);

} // namespace

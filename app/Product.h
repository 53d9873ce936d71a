#pragma once

#include "engine/Application.h"

namespace ghost::app {

/// The program's own identity: its data and asset folders are named "ghost", its
/// identifier is the build's (GHOST_APP_ID), its version the project's.
ProductIdentity ghostProduct();

/// The window's title.
inline constexpr const char* WINDOW_TITLE = "ghost";

} // namespace ghost::app

#include <CLI/CLI.hpp>

#include "app/Features.h"

namespace ghost::app {

void addWindowOptions(CLI::App& /*cli*/, AppContext& /*ctx*/) {}

bool runScreenshot(AppContext& /*ctx*/) { return false; }

bool runWindowed(AppContext& /*ctx*/) { return false; }

} // namespace ghost::app

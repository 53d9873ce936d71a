#include <CLI/CLI.hpp>

#include "app/Features.h"

namespace ghost::app {

void addAutoplayOptions(CLI::App& /*cli*/, AppContext& /*ctx*/) {}

bool runAutoplay(AppContext& /*ctx*/) { return false; }

} // namespace ghost::app

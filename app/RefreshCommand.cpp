#include <CLI/CLI.hpp>

#include <iostream>

#include "app/Features.h"

namespace ghost::app {

void addRefreshCommand(CLI::App& cli, AppContext& ctx) {
    auto* refresh = cli.add_subcommand("refresh-config", "Fetch both configuration files from the configuration service");
    refresh->callback([&ctx] {
        ctx.command = [](AppContext&) {
            std::cerr << "ghost: refresh-config is not available in this build\n";
            return 1;
        };
    });
}

} // namespace ghost::app

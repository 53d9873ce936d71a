#include <CLI/CLI.hpp>

#include <iostream>

#include "app/Features.h"

namespace ghost::app {

void addEventsCommand(CLI::App& cli, AppContext& ctx) {
    auto* events = cli.add_subcommand("events", "Print the recorded analytics events");
    events->callback([&ctx] {
        ctx.command = [](AppContext&) {
            std::cerr << "ghost: events is not available in this build\n";
            return 1;
        };
    });
}

} // namespace ghost::app

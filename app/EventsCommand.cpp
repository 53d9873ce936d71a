#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include "app/Features.h"
#include "sdk/bridge/EventStore.h"

namespace ghost::app {

namespace {

int printEvents(AppContext& ctx, size_t last) {
    const auto file = ctx.engine->app().persistentDataPath() / Tarn::bridge::EventStore::FILE_NAME;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        std::cerr << "ghost: no events recorded yet\n";
        return 0;
    }
    // Read only: the game may be writing beside this, and a reader never repairs its store.
    Tarn::bridge::EventStore store(file, Tarn::bridge::EventStore::DEFAULT_KEEP,
                                   Tarn::bridge::EventStore::Access::Read);
    if (!store.isOpen()) {
        std::cerr << "ghost: the event store cannot be read\n";
        return 1;
    }
    for (const auto& event : store.newest(last))
        std::cout << Tarn::bridge::EventStore::formatLine(event) << '\n';
    return 0;
}

} // namespace

void addEventsCommand(CLI::App& cli, AppContext& ctx) {
    auto* events =
        cli.add_subcommand("events", "Print the newest recorded analytics events, oldest of them first");
    auto last = std::make_shared<int>(20);
    events->add_option("--last", *last, "How many events to print (default 20)")
        ->check(CLI::Range(0, 1'000'000));
    // "ghost events --data-dir DIR" reads as naturally as "ghost --data-dir DIR events".
    events->fallthrough();
    events->callback([&ctx, last] {
        ctx.command = [last](AppContext& context) {
            return printEvents(context, static_cast<size_t>(*last));
        };
    });
}

} // namespace ghost::app

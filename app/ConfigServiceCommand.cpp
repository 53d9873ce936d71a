#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "app/Commands.h"
#include "engine/Log.h"
#include "services/config/ConfigService.h"

namespace ghost::app {

namespace {

/// Serves until SIGINT or SIGTERM. The signals are taken by sigwait on this thread, so the
/// service's threads never run a handler and stop() is called from ordinary code.
int runService(const services::ConfigServiceOptions& options) {
    // A missing root is a bad argument, as for every option that names a folder.
    std::error_code ec;
    if (!std::filesystem::is_directory(options.root, ec)) {
        std::cerr << "ghost: config-service: no folder " << options.root.string() << "\n";
        return EXIT_USAGE;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    services::ConfigService service(options);
    std::string error;
    if (!service.listen(error)) {
        std::cerr << "ghost: config-service: " << error << "\n";
        return EXIT_FAILED;
    }
    std::thread worker([&service] {
        service.serve();
        // Ended on its own (not by stop()): wake the waiting thread.
        kill(getpid(), SIGTERM);
    });
    int signal = 0;
    sigwait(&signals, &signal);
    service.stop();
    worker.join();
    Log::message("config-service: stopped");
    return EXIT_OK;
}

} // namespace

void addConfigServiceCommand(CLI::App& cli, AppContext& ctx) {
    auto* service = cli.add_subcommand(
        "config-service", "Serve the global and advertising configurations of DIR/<package_name>/<channel>/ "
                          "(else .../default/) "
                          "to the SDK's remote refresh; files are checked before they are served");
    auto options = std::make_shared<services::ConfigServiceOptions>();
    service->add_option("--root", options->root, "Folder of the configurations")->required();
    service->add_option("--port", options->port, "Port to listen on; 0 lets the system choose (default 8080)")
        ->check(CLI::Range(0, 65535));
    service->add_option("--bind", options->bind, "Address to listen on (default 127.0.0.1)");
    service
        ->add_option("--threads", options->threads,
                     "Event loops serving connections (default: one per processor, at most 16)")
        ->check(CLI::Range(1, services::ConfigServiceOptions::MAX_THREADS));
    service->fallthrough();
    service->callback([&ctx, options] {
        ctx.headless = true;
        ctx.readOnlyCommand = true;
        ctx.command = [options](AppContext& /*context*/) { return runService(*options); };
    });
}

} // namespace ghost::app

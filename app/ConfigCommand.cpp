#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Features.h"
#include "engine/Application.h"
#include "sdk/ConfigCheck.h"

namespace ghost::app {

namespace {

/// 0 when every file would be taken whole; 1 when any has a problem or cannot be read.
int checkFiles(const std::vector<std::filesystem::path>& files) {
    int status = 0;
    for (const auto& file : files) {
        const auto text = readTextFile(file);
        if (!text) {
            std::cout << file.string() << ": cannot be read\n";
            status = 1;
            continue;
        }
        const auto kind = Tarn::ConfigCheck::kindOf(file, *text);
        const auto problems = Tarn::ConfigCheck::check(kind, *text);
        if (problems.empty()) {
            std::cout << file.string() << ": ok (" << Tarn::ConfigCheck::kindName(kind)
                      << " configuration)\n";
            continue;
        }
        status = 1;
        for (const auto& p : problems)
            std::cout << file.string() << ": " << p.place << ": " << p.message << "\n";
        std::cout << file.string() << ": " << problems.size()
                  << (problems.size() == 1 ? " problem" : " problems") << " ("
                  << Tarn::ConfigCheck::kindName(kind) << " configuration)\n";
    }
    return status;
}

} // namespace

void addConfigCommand(CLI::App& cli, AppContext& ctx) {
    auto* config = cli.add_subcommand("config", "Work with configuration files");
    config->require_subcommand(1);
    auto* check = config->add_subcommand(
        "check",
        "Check global (gbcfg.json) or advertising (adcfg.json) configurations as the SDK reads them; "
        "exit status 0 only when the SDK would take every file whole");
    auto files = std::make_shared<std::vector<std::filesystem::path>>();
    check
        ->add_option("FILE", *files, "Configuration files; the kind is told by the name, else by the content")
        ->required();
    check->callback(
        [&ctx, files] { ctx.command = [files](AppContext& /*context*/) { return checkFiles(*files); }; });
}

} // namespace ghost::app

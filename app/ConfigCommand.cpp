/*
 * Checks configuration files and prints their problems and warnings, then one verdict for each
 * file that could be read. The files are read first and judged in a second pass, because a global
 * file may need an advertising file that comes later in the list. The command needs no engine, and
 * its exit status depends on problems and unreadable files, not on warnings.
 */
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "engine/Application.h"
#include "game/Adcontrol.h"
#include "sdk/ConfigCheck.h"

namespace ghost::app {

namespace {

// The kind is settled once, at reading, and both the checks and the cross warnings rely on it.
struct CheckedFile {
    std::filesystem::path path;
    std::string text;
    Tarn::ConfigKind kind;
};

/// The warnings that need both files: an advertising file is compared with the placements the
/// game asks for, a global one with the first advertising file given beside it.
std::vector<Tarn::ConfigProblem> crossWarnings(const CheckedFile& file, const std::vector<CheckedFile>& all) {
    using Tarn::ConfigCheck;
    if (file.kind == Tarn::ConfigKind::Advertising)
        return ConfigCheck::missingPlacements(file.text, {game::Adcontrol::INTERSTITIAL_PLACEMENT,
                                                          game::Adcontrol::BANNER_PLACEMENT,
                                                          game::Adcontrol::REWARDVIDEO_PLACEMENT});
    // The order of the arguments decides: with two advertising files, a global one is compared
    // with the first. With none there is nothing to compare, and the result is empty.
    for (const auto& other : all)
        if (other.kind == Tarn::ConfigKind::Advertising)
            return ConfigCheck::pacingWithoutPlacement(file.text, other.text);
    return {};
}

// count(1, "problem", "problems") gives "1 problem"; 0 and 2 take the plural.
std::string count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// 0 when every file would be taken whole, warnings or not; 1 when any has a problem or
/// cannot be read.
int checkFiles(const std::vector<std::filesystem::path>& files) {
    int status = 0;
    std::vector<CheckedFile> readable;
    for (const auto& file : files) {
        if (auto text = readTextFile(file)) {
            // The kind is found before the text is moved into the list, as it may depend on the
            // content.
            const auto kind = Tarn::ConfigCheck::kindOf(file, *text);
            readable.push_back({file, std::move(*text), kind});
        }
    }
    // readable holds the same order as files, less those that failed, so one iterator can follow
    // both. With files A and B and only B readable, A does not match and is reported, then B
    // matches. The list must not change from here on, as next and file point into it.
    auto next = readable.begin();
    for (const auto& path : files) {
        if (next == readable.end() || next->path != path) {
            std::cout << path.string() << ": cannot be read\n";
            status = 1;
            continue;
        }
        const CheckedFile& file = *next++;
        const std::string name = file.path.string();
        const auto problems = Tarn::ConfigCheck::check(file.kind, file.text);
        auto warnings = Tarn::ConfigCheck::warnings(file.kind, file.text);
        // The cross warnings are added only for a file without problems of its own.
        if (problems.empty()) {
            const auto cross = crossWarnings(file, readable);
            warnings.insert(warnings.end(), cross.begin(), cross.end());
        }
        for (const auto& p : problems)
            std::cout << name << ": " << p.place << ": " << p.message << "\n";
        for (const auto& w : warnings)
            std::cout << name << ": " << w.place << ": warning: " << w.message << "\n";
        const std::string kind =
            std::string(" (") + Tarn::ConfigCheck::kindName(file.kind) + " configuration)";
        const std::string warned =
            warnings.empty() ? "" : ", " + count(warnings.size(), "warning", "warnings");
        if (problems.empty()) {
            std::cout << name << ": ok" << kind << warned << "\n";
            // Skips the failing status below, so warnings alone leave the result at 0.
            continue;
        }
        status = 1;
        std::cout << name << ": " << count(problems.size(), "problem", "problems") << kind << warned << "\n";
    }
    return status;
}

} // namespace

void addConfigCommand(CLI::App& cli, AppContext& ctx) {
    auto* config = cli.add_subcommand("config", "Work with configuration files");
    // "config" does nothing by itself, so the parser demands exactly one of its subcommands.
    config->require_subcommand(1);
    auto* check = config->add_subcommand(
        "check",
        "Check global (gbcfg.json) or advertising (adcfg.json) configurations as the SDK reads them; "
        "exit status 0 only when the SDK would take every file whole");
    // Shared with the run function, which reads the list after this function has returned.
    auto files = std::make_shared<std::vector<std::filesystem::path>>();
    check
        ->add_option("FILE", *files, "Configuration files; the kind is told by the name, else by the content")
        ->required();
    check->callback([&ctx, files] {
        ctx.readOnlyCommand = true;
        ctx.command = [files](AppContext& /*context*/) { return checkFiles(*files); };
    });
}

} // namespace ghost::app

/*
 * Drives the ad mediation layer on request and shows what it holds, once on the console and live
 * in a window panel. For the console, parsing fills an AdsOptions and leaves a run function in the
 * context; that function arms failures, loads the first scene, runs simulated frames, carries out
 * the requested debugger actions and prints an inspection. The panel keeps its selection and last
 * answer in a PanelDebugger shared by its text and key callbacks. Both take their picture from
 * AdvertManager::inspect() and send their actions to AdvertDebugger, so neither keeps ad state of
 * its own.
 */
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/FrameStats.h"
#include "engine/sdl/TextPanelOverlay.h"
#include "game/Adcontrol.h"
#include "game/WinPanel.h"
#include "sdk/AdvertPanelText.h"
#include "sdk/advertisement/AdvertDebugger.h"
#include "sdk/advertisement/AdvertManager.h"

namespace ghost::app {

namespace {

using Tarn::advertisement::AdvertDebugger;

/// The placements the game asks for; a configured one outside this list is never requested.
const std::vector<std::string>& askedPlacements() {
    // Built on the first call, not during static initialisation, and kept for the program's life,
    // so the returned reference stays valid.
    static const std::vector<std::string> asked{
        game::Adcontrol::INTERSTITIAL_PLACEMENT, game::Adcontrol::BANNER_PLACEMENT,
        game::Adcontrol::REWARDVIDEO_PLACEMENT, game::WinPanel::DOUBLE_COINS_PLACEMENT};
    return asked;
}

// The parser writes to these fields through references, so the object must stay at one address
// until the run has read it.
struct AdsOptions {
    // Compared with the engine's absolute clock, not with the time since the scene was loaded.
    double seconds = 5.0;
    bool json = false;
    /// The debugger's actions (docs/ads.md): failures armed before start-up, the others done
    /// once the start-up placements had their seconds, then `after` seconds more.
    std::vector<std::string> fail;
    // Plain placement names; the three lists below also accept the "#N" that unitOf() reads.
    std::vector<std::string> resetPacing;
    std::vector<std::string> expire;
    std::vector<std::string> load;
    std::vector<std::string> show;
    // Counted from the clock once the actions are done: with 5.0 here and in seconds, a run with
    // actions ends just past 10 simulated seconds.
    double after = 5.0;
};

/// "levelend_it#1" as the placement and the controller's index; "levelend_it" has none.
std::pair<std::string, std::optional<size_t>> unitOf(const std::string& text) {
    // The last '#' splits the text, so "a#b#2" gives "a#b" and 2.
    const size_t hash = text.rfind('#');
    if (hash == std::string::npos) return {text, std::nullopt};
    const std::string index = text.substr(hash + 1);
    // A suffix that is no short number leaves the whole text as the placement: "x#", "x#1a" and
    // "x#12345" come back unchanged. Only one to four digits reach stoul, so it can neither throw
    // nor overflow.
    if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos || index.size() > 4)
        return {text, std::nullopt};
    return {text.substr(0, hash), static_cast<size_t>(std::stoul(index))};
}

// refused is raised and never lowered, so one action that was not done marks the whole run,
// whatever the later ones return.
void printAction(const AdvertDebugger::Result& result, bool json, bool& refused) {
    refused = refused || !result.done;
    if (json)
        std::cout
            << nlohmann::ordered_json{{"kind", "action"}, {"done", result.done}, {"line", result.line}}.dump()
            << '\n';
    else
        std::cout << "action: " << result.line << '\n';
}

/// Starts the game as a launch does, headless, and gives the start-up placements their time
/// on simulated frames, so the answer comes at once and the same each run.
int printAds(AppContext& ctx, const AdsOptions& options) {
    // The engine exists here because this command leaves readOnlyCommand false, so main makes one
    // first.
    Engine& engine = *ctx.engine;
    bool refused = false;
    // Armed before the scene loads; a rule set later could miss the first load of a start-up
    // placement.
    for (const auto& rule : options.fail)
        printAction(AdvertDebugger::failNextLoad(rule), options.json, refused);
    engine.loadSceneNow(firstScene());
    // A quit request only cuts the wait short: the actions and the printed picture still follow.
    while (engine.time().time < options.seconds && !engine.quitRequested())
        engine.runFrame();
    // --fail does not count as an action here, so a run with nothing else prints without the extra
    // wait.
    const bool acts = !options.resetPacing.empty() || !options.expire.empty() || !options.load.empty() ||
                      !options.show.empty();
    if (acts) {
        // The groups run in this fixed order, whatever the order on the command line: reset,
        // expire, load, show.
        for (const auto& placement : options.resetPacing)
            printAction(AdvertDebugger::resetPacing(placement), options.json, refused);
        for (const auto& text : options.expire) {
            const auto [placement, index] = unitOf(text);
            // Expiring works on one unit, so "levelend_it" means the same as "levelend_it#0".
            printAction(AdvertDebugger::expire(placement, index.value_or(0)), options.json, refused);
        }
        for (const auto& text : options.load) {
            const auto [placement, index] = unitOf(text);
            // "levelend_it#1" asks for that one unit, while "levelend_it" hands the choice to the
            // placement.
            printAction(index ? AdvertDebugger::load(placement, *index)
                              : AdvertDebugger::loadPlacement(placement),
                        options.json, refused);
        }
        for (const auto& text : options.show) {
            const auto [placement, index] = unitOf(text);
            // No frame runs between the loads above and this show, so a --load of the same run has
            // had no simulated time to finish.
            printAction(index ? AdvertDebugger::show(placement, *index)
                              : AdvertDebugger::showPlacement(placement),
                        options.json, refused);
        }
        const double end = engine.time().time + options.after;
        while (engine.time().time < end && !engine.quitRequested())
            engine.runFrame();
    }
    const auto inspection = Tarn::advertisement::AdvertManager::inspect();
    for (const auto& line :
         options.json ? adsJsonLines(inspection, askedPlacements()) : adsTable(inspection, askedPlacements()))
        std::cout << line << '\n';
    // A manager that is not ready fails the run even when no action was refused.
    if (!inspection.ready) return 1;
    return refused ? 1 : 0;
}

/// The F12 inspector's debugger: one unit chosen with the arrow keys, an action per key.
struct PanelDebugger {
    // Position in the list from units(). That list is rebuilt on each call and may have shrunk, so
    // the position is clamped before use.
    size_t selected = 0;
    // Stays empty until an action key is pressed; moving the selection does not clear it.
    std::string last;

    /// Every (placement, controller index) of the inspection, in the table's order.
    static std::vector<std::pair<std::string, size_t>>
    units(const Tarn::advertisement::AdvertInspection& inspection) {
        // A placement without controllers adds no pair and so cannot be chosen. Placements with
        // two and one controllers give the indexes 0, 1, 0, and selected = 2 is the last pair.
        std::vector<std::pair<std::string, size_t>> out;
        for (const auto& p : inspection.placements)
            for (size_t i = 0; i < p.controllers.size(); ++i)
                out.emplace_back(p.name, i);
        return out;
    }

    std::vector<std::string> lines(const Tarn::advertisement::AdvertInspection& inspection) {
        std::vector<std::string> out;
        if (!inspection.ready) return out;
        out.emplace_back();
        if (!AdvertDebugger::available()) {
            out.emplace_back("debugger: the sandbox does not serve the ads, so it has no actions");
            return out;
        }
        const auto all = units(inspection);
        if (all.empty()) return out;
        // The list is not empty here, so size() - 1 cannot wrap round; a selection of 4 with three
        // units left becomes 2.
        selected = std::min(selected, all.size() - 1);
        const auto& [name, index] = all[selected];
        for (const auto& p : inspection.placements)
            if (p.name == name)
                out.push_back("debugger: unit " + name + " #" + std::to_string(index) + " " +
                              p.controllers[index].network + " " + p.controllers[index].unitId);
        out.emplace_back(
            "keys: Up/Down choose, L load, S show, 1 no fill, 2 time-out, 3 network error (its next load), "
            "E expire, R reset the placement's pacing");
        if (!last.empty()) out.push_back("last action: " + last);
        return out;
    }

    // True for a key that moved the selection or ran an action, even a refused one; false for an
    // unknown key or when there is no unit to act on.
    bool key(int32_t key) {
        const auto inspection = Tarn::advertisement::AdvertManager::inspect();
        const auto all = units(inspection);
        if (!inspection.ready || all.empty() || !AdvertDebugger::available()) return false;
        selected = std::min(selected, all.size() - 1);
        const auto [name, index] = all[selected];
        std::string network;
        std::string unit;
        for (const auto& p : inspection.placements)
            if (p.name == name) {
                // A load failure is armed by network and unit ID, not by placement and index, so
                // both are looked up first.
                network = p.controllers[index].network;
                unit = p.controllers[index].unitId;
            }
        using LoadFailure = AdvertDebugger::LoadFailure;
        AdvertDebugger::Result result;
        switch (key) {
        case sdl::TextPanelOverlay::KEY_UP:
            // The selection wraps: with three units, Up from 0 goes to 2, and Down from 2 gives 3
            // % 3 = 0.
            selected = selected == 0 ? all.size() - 1 : selected - 1;
            return true;
        case sdl::TextPanelOverlay::KEY_DOWN:
            selected = (selected + 1) % all.size();
            return true;
        case 'l':
            result = AdvertDebugger::load(name, index);
            break;
        case 's':
            result = AdvertDebugger::show(name, index);
            break;
        case '1':
            result = AdvertDebugger::failNextLoad(network, LoadFailure::NoFill, unit);
            break;
        case '2':
            result = AdvertDebugger::failNextLoad(network, LoadFailure::Timeout, unit);
            break;
        case '3':
            result = AdvertDebugger::failNextLoad(network, LoadFailure::NetworkError, unit);
            break;
        case 'e':
            result = AdvertDebugger::expire(name, index);
            break;
        case 'r':
            result = AdvertDebugger::resetPacing(name);
            break;
        default:
            // Leaves before last is written, so an unknown key does not blank the previous answer.
            return false;
        }
        last = result.line;
        return true;
    }
};

} // namespace

void addAdsCommand(CLI::App& cli, AppContext& ctx) {
    auto* ads = cli.add_subcommand(
        "ads", "Start the SDK headless, let the start-up placements load, then print what the mediation "
               "layer holds: every placement's controllers and the level-end pacing");
    // Shared ownership, because the parser fills the fields and the run function reads them after
    // this function has returned.
    auto options = std::make_shared<AdsOptions>();
    ads->add_option("--seconds", options->seconds,
                    "Simulated seconds the placements have to load (default 5)")
        ->check(CLI::Range(0.0, 3600.0));
    ads->add_flag("--json", options->json, "JSON lines instead of the table, for scripts");
    ads->add_option("--fail", options->fail,
                    "Make a network's next load fail from the start: NETWORK:nofill|timeout|network[:UNIT], "
                    "e.g. topon:nofill (the sandbox only; repeat for more)")
        ->type_name("NETWORK:KIND");
    ads->add_option("--reset-pacing", options->resetPacing,
                    "After --seconds, forget a placement's level pacing and cap counts")
        ->type_name("PLACEMENT");
    ads->add_option("--expire", options->expire,
                    "After --seconds, expire a unit's cached ad (PLACEMENT[#N], #0 by default)")
        ->type_name("UNIT");
    ads->add_option("--load", options->load,
                    "After --seconds, load a placement, or one unit of it with #N (#0 the first)")
        ->type_name("UNIT");
    ads->add_option("--show", options->show,
                    "After --seconds, show a placement as the game does, or one unit of it with #N")
        ->type_name("UNIT");
    ads->add_option("--after", options->after,
                    "Simulated seconds after the actions before the picture is printed (default 5)")
        ->check(CLI::Range(0.0, 3600.0));
    // Options the subcommand does not know go to the parent app, so the common ones may follow
    // "ads".
    ads->fallthrough();
    // Parsing only records the work, since the engine does not exist yet. ctx is held by reference
    // and must outlive the parsing.
    ads->callback([&ctx, options] {
        ctx.headless = true;
        ctx.command = [options](AppContext& context) { return printAds(context, *options); };
    });
}

std::unique_ptr<sdl::TextPanelOverlay> makeAdsOverlay() {
    // Owned by both callbacks, so what a key changes shows up the next time the text is made.
    auto debugger = std::make_shared<PanelDebugger>();
    auto overlay = std::make_unique<sdl::TextPanelOverlay>("Mediation inspector (F12 closes)", [debugger] {
        // One inspection serves the table and the debugger's lines, so both describe the same
        // moment.
        const auto inspection = Tarn::advertisement::AdvertManager::inspect();
        auto lines = adsPanelLines(inspection, askedPlacements());
        for (auto& line : debugger->lines(inspection))
            lines.push_back(std::move(line));
        if (FrameStats::enabled()) {
            lines.emplace_back();
            for (std::string& line : FrameStats::report(3))
                lines.push_back(std::move(line));
        }
        return lines;
    });
    overlay->setKeyHandler([debugger](int32_t key) { return debugger->key(key); });
    return overlay;
}

} // namespace ghost::app

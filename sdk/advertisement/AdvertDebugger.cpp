/*
 * Backs the debugger's manual ad actions: each one resolves its target, refuses with a reason when
 * a check fails, and otherwise passes the request to a placement, a controller or the sandbox.
 * Actions on a placement start in find(), which returns either usable pointers or a problem text,
 * and every action leaves through finish(), so the logged line and the returned line are the same.
 * The class keeps no state here; what the actions change lives in the manager's placements, the
 * sandbox, and the pacing and cap counters. Actions finish at once and do not wait for an ad to
 * arrive.
 */
#include "sdk/advertisement/AdvertDebugger.h"

#include <algorithm>
#include <cctype>

#include "engine/GameObject.h"
#include "networks/common/Driver.h"
#include "networks/common/SandboxActions.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/MediationOptions.h"

namespace Tarn::advertisement {

namespace {

using Result = AdvertDebugger::Result;
using LoadFailure = AdvertDebugger::LoadFailure;
namespace actions = ghost::networks::actions;

// NoFill has no case of its own: it and any value outside the enum take the default branch.
actions::LoadFailure toSandbox(LoadFailure failure) {
    switch (failure) {
    case LoadFailure::Timeout:
        return actions::LoadFailure::Timeout;
    case LoadFailure::NetworkError:
        return actions::LoadFailure::NetworkError;
    default:
        return actions::LoadFailure::NoFill;
    }
}

// The line is logged before it is moved into the result; the other way round an empty or
// unspecified text could be logged.
Result finish(bool done, std::string line) {
    TARNUtil::TARNLog(done ? TARNUtil::LOG_TYPE_INFO : TARNUtil::LOG_TYPE_ERROR, AdvertDebugger::TAG, line);
    return {done, std::move(line)};
}

// Goes through unsigned char because std::tolower is undefined for negative values, which a plain
// char holds for bytes above 127 where char is signed.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// The placement and its controller, or the reason there is none.
struct Target {
    // Both pointers are borrowed from the manager and serve only for the duration of one action.
    AdvertPlacement* placement = nullptr;
    AdvertBaseController* controller = nullptr;
    // Empty means success; callers test this before they touch the pointers.
    std::string problem;
    // Dereferences both pointers, so call it only after a find() with needController true that
    // left problem empty. The whole-placement actions build their lines from the placement name
    // instead.
    std::string name() const {
        return placement->position() + " #" + std::to_string(index) + " " + controller->source() + " " +
               controller->ID().value_or(std::string());
    }
    size_t index = 0;
};

// Checks run from the general to the specific and the first failure supplies the text: driver,
// placement, then controller. With needController false the index is not checked and controller
// stays null even on success.
Target find(const std::string& placementName, size_t index, bool needController) {
    Target t;
    t.index = index;
    if (!AdvertDebugger::available()) {
        t.problem = "refused: the sandbox does not serve the ads";
        return t;
    }
    AdvertManager* manager = AdvertManager::Instance();
    // An empty name is stopped here, so getPlacement does not write its own parameter error beside
    // the refusal. A missing manager ends in the same "no placement" text.
    if (manager != nullptr && !placementName.empty()) t.placement = manager->getPlacement(placementName);
    if (t.placement == nullptr) {
        t.problem = "refused: no placement " + placementName;
        return t;
    }
    if (!needController) return t;
    t.controller = t.placement->controller(index);
    if (t.controller == nullptr)
        t.problem = "refused: placement " + placementName + " has no controller #" + std::to_string(index);
    return t;
}

} // namespace

bool AdvertDebugger::available() {
    return ghost::networks::currentDriver() == ghost::networks::DriverKind::Sandbox;
}

// Ignores case, so the configuration's "TopOn" gives "topon", and both "Unity" and "UnityAds" give
// "unityads". An unknown name gives an empty string, which failNextLoad turns into a refusal.
std::string AdvertDebugger::clientName(const std::string& network) {
    const std::string name = lower(network);
    if (name == "admob") return "admob";
    if (name == "topon") return "topon";
    if (name == "unity" || name == "unityads") return "unityads";
    return {};
}

Result AdvertDebugger::load(const std::string& placement, size_t index) {
    const Target t = find(placement, index, true);
    if (!t.problem.empty()) return finish(false, "load " + t.problem);
    // A done result means only that the controller was asked; whether an ad came is reported later
    // through the placement, which is passed along here.
    t.controller->load(ghost::ObjectRef{}, t.placement);
    return finish(true, "load " + t.name());
}

Result AdvertDebugger::show(const std::string& placement, size_t index) {
    const Target t = find(placement, index, true);
    if (!t.problem.empty()) return finish(false, "show " + t.problem);
    // Both the recorded state and the controller's own Loaded() must agree, since an ad can stop
    // being showable after its load was recorded.
    if (t.controller->state() != AdvertBaseController::STATE_LOADED || !t.controller->Loaded())
        return finish(false, "show " + t.name() + " refused: no ad is loaded");
    const bool shown = t.controller->show(ghost::ObjectRef{}, t.placement);
    return finish(shown, "show " + t.name() + (shown ? "" : " refused by the controller"));
}

Result AdvertDebugger::loadPlacement(const std::string& placement) {
    const Target t = find(placement, 0, false);
    if (!t.problem.empty()) return finish(false, "load " + t.problem);
    const bool asked = t.placement->load(ghost::ObjectRef{}, nullptr);
    return finish(asked, "load " + placement + (asked ? ": every controller" : " refused by the placement"));
}

// The index is read only after a successful show, to name the controller that took it. Should no
// controller answer to that index, the line ends after the number.
Result AdvertDebugger::showPlacement(const std::string& placement) {
    const Target t = find(placement, 0, false);
    if (!t.problem.empty()) return finish(false, "show " + t.problem);
    if (!t.placement->show(ghost::ObjectRef{}, nullptr))
        return finish(false, "show " + placement + " refused: no controller has an ad to show");
    const int32_t index = t.placement->lastIndex();
    const AdvertBaseController* c = t.placement->controller(static_cast<size_t>(index));
    return finish(true, "show " + placement + ": shown by #" + std::to_string(index) + " " +
                            (c ? c->source() + " " + c->ID().value_or(std::string()) : std::string()));
}

// The unit is passed on unchecked, so a mistyped unit is still reported as done. The network is
// checked, because the sandbox is addressed by its client name.
Result AdvertDebugger::failNextLoad(const std::string& network, LoadFailure failure,
                                    const std::string& unit) {
    if (!available()) return finish(false, "fail refused: the sandbox does not serve the ads");
    const std::string client = clientName(network);
    if (client.empty()) return finish(false, "fail refused: no network " + network);
    actions::failNextLoad(client, toSandbox(failure), unit);
    return finish(true, "fail the next load of " + client + (unit.empty() ? "" : " unit " + unit) + ": " +
                            actions::loadFailureName(toSandbox(failure)));
}

// Splits at the first two colons only, so further colons stay part of the unit. For
// "admob:timeout:UNIT" the colons are at 5 and 13, the kind is the 7 characters from 6, and the
// unit starts at 14. For "topon:nofill" there is no second colon: the kind runs to the end and the
// unit is empty, meaning any unit. The form is checked before the driver, which the other overload
// does.
Result AdvertDebugger::failNextLoad(const std::string& rule) {
    const size_t colon = rule.find(':');
    if (colon == std::string::npos)
        return finish(false, "fail refused: \"" + rule + "\" is not NETWORK:nofill|timeout|network[:UNIT]");
    const size_t second = rule.find(':', colon + 1);
    const std::string kind =
        rule.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1);
    const auto parsed = actions::parseLoadFailure(kind);
    if (!parsed) return finish(false, "fail refused: \"" + kind + "\" is not nofill, timeout or network");
    const LoadFailure failure = *parsed == actions::LoadFailure::Timeout        ? LoadFailure::Timeout
                                : *parsed == actions::LoadFailure::NetworkError ? LoadFailure::NetworkError
                                                                                : LoadFailure::NoFill;
    return failNextLoad(rule.substr(0, colon), failure,
                        second == std::string::npos ? std::string() : rule.substr(second + 1));
}

// Only marks the cached ad; the reload comes from the controller's own next check. Splash units
// are refused along with banners and get the same text.
Result AdvertDebugger::expire(const std::string& placement, size_t index) {
    const Target t = find(placement, index, true);
    if (!t.problem.empty()) return finish(false, "expire " + t.problem);
    if (t.controller->type() == AdvertManager::ADTYPE_BANNER ||
        t.controller->type() == AdvertManager::ADTYPE_SPLASH)
        return finish(false, "expire " + t.name() + " refused: banners never expire");
    t.controller->expireCachedAd();
    return finish(true, "expire " + t.name() + ": its next check reloads");
}

// Pacing and cap counts are kept in two places, so both must be cleared; clearing one alone could
// leave the placement still held back by the other.
Result AdvertDebugger::resetPacing(const std::string& placement) {
    const Target t = find(placement, 0, false);
    if (!t.problem.empty()) return finish(false, "reset pacing " + t.problem);
    TARNManager::resetAdvertPacing(placement);
    MediationOptions::resetShows(placement);
    return finish(true, "reset pacing " + placement + ": interval counter, cooling time and cap counts");
}

} // namespace Tarn::advertisement

/*
 * Takes the collector's address and write key from the command line into the SDK's settings, and
 * ends the uploads when the run is over.
 */
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "app/Commands.h"
#include "sdk/SdkSettings.h"
#include "sdk/bridge/DesktopBridge.h"

namespace ghost::app {

namespace {

// Both values are kept because the setter takes them as a pair: each option passes its own with
// whatever the other has stored, so their order does not matter.
std::optional<std::string> s_service;
std::optional<std::string> s_key;

// Enough for a few batches to a collector nearby; a collector that is down costs no more.
constexpr double HEADLESS_DRAIN_SECONDS = 5.0;

} // namespace

void addAnalyticsOptions(CLI::App& cli, AppContext& /*ctx*/) {
    cli.add_option_function<std::string>(
           "--analytics-service",
           [](const std::string& url) {
               s_service = url;
               Tarn::SdkSettings::setAnalyticsOverrides(s_service, s_key);
           },
           "Base address of the analytics collector (http or https); none: events stay local")
        ->type_name("URL")
        ->check([](const std::string& url) { return Tarn::SdkSettings::serviceAddressFault(url); });
    cli.add_option_function<std::string>(
           "--analytics-key",
           [](const std::string& key) {
               s_key = key;
               Tarn::SdkSettings::setAnalyticsOverrides(s_service, s_key);
           },
           "The game's write key that signs each analytics batch")
        ->type_name("KEY");
}

void finishAnalytics(AppContext& ctx) {
    // A command that ran without an engine has no uploads to end.
    if (ctx.engine == nullptr) return;
    using Tarn::bridge::DesktopBridge;
    // The cast gives null for a missing bridge or one of another type, and the step is then
    // skipped.
    if (auto* desktop = dynamic_cast<DesktopBridge*>(ctx.engine->bridge().find(DesktopBridge::CLASS_NAME)))
        desktop->finishUploads(ctx.headless ? HEADLESS_DRAIN_SECONDS : 0.0);
}

} // namespace ghost::app

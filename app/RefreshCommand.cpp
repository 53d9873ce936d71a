#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "sdk/RemoteRefreshStatus.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"

namespace ghost::app {

namespace {

std::optional<std::string> s_configService;
std::optional<std::string> s_feedbackEmail;

/// Why address cannot be the feedback recipient, or empty. An address is one line of text; a
/// line break or another control character in it is a slip that no mail program would take.
std::string addressFault(const std::string& address) {
    for (const char ch : address)
        if (const auto c = static_cast<unsigned char>(ch); c < 0x20 || c == 0x7F)
            return "the address holds a line break or another control character";
    return {};
}

void printEndpoint(std::ostream& out, const char* name, const Tarn::RemoteRefreshEndpoint& e,
                   const char* key) {
    out << name << ": " << (e.url.empty() ? "(not asked)" : e.url) << "\n  ";
    if (!e.requested) {
        out << "not asked\n";
        return;
    }
    if (!e.answered) {
        out << "failed: " << e.error << "\n";
        return;
    }
    out << "answered";
    if (e.unchanged)
        out << ", unchanged (same as the stored copy)";
    else {
        out << (e.applied ? ", applied" : ", not applied");
        if (e.stored) out << ", stored under \"" << key << "\"";
    }
    out << "\n";
}

// Runs frames at their real pace until the refresh ends; the bound covers both requests
// running into the HTTP client's total time-out.
int runRefresh(AppContext& ctx) {
    Engine& engine = *ctx.engine;
    Tarn::TARNManager::init();
    const auto handle = engine.startTask(Tarn::TARNManager::updateRemoteConfig());
    const auto timeout =
        std::chrono::milliseconds(2 * engine.http().settings().totalTimeoutMs) + std::chrono::seconds(5);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(ctx.frameSeconds));
    while (handle.running() && !engine.quitRequested() && std::chrono::steady_clock::now() < deadline) {
        engine.runFrame();
        std::this_thread::sleep_for(frame);
    }
    engine.preferences().flush();

    const auto& status = Tarn::RemoteRefreshStatus::last();
    // A refused address is not repeated: it may hold a password.
    if (Tarn::SdkSettings::configService().empty()) {
        std::cout << "configuration service: refused (see the error line above), nothing sent\n";
        return EXIT_FAILED;
    }
    std::cout << "configuration service: " << Tarn::SdkSettings::configService() << "\n";
    printEndpoint(std::cout, "global", status.global, Tarn::TARNUtil::PREFERENCE_TAG_GBCONFIG.c_str());
    printEndpoint(std::cout, "advertising", status.advertising,
                  Tarn::TARNUtil::PREFERENCE_TAG_ADCONFIG.c_str());
    if (handle.running()) {
        std::cout << "the refresh did not end in time\n";
        return EXIT_FAILED;
    }
    // Success is a configuration in force at each endpoint: applied now, or already stored.
    auto inForce = [](const Tarn::RemoteRefreshEndpoint& e) {
        return e.answered && (e.unchanged || e.applied);
    };
    return inForce(status.global) && inForce(status.advertising) ? EXIT_OK : EXIT_FAILED;
}

} // namespace

void addRefreshCommand(CLI::App& cli, AppContext& ctx) {
    cli.add_option_function<std::string>(
           "--config-service",
           [](const std::string& url) {
               s_configService = url;
               Tarn::SdkSettings::setOverrides(s_configService, s_feedbackEmail);
           },
           "Base address of the configuration service (http or https)")
        ->type_name("URL")
        ->check([](const std::string& url) { return Tarn::SdkSettings::serviceAddressFault(url); });
    cli.add_option_function<std::string>(
           "--feedback-email",
           [](const std::string& address) {
               s_feedbackEmail = address;
               Tarn::SdkSettings::setOverrides(s_configService, s_feedbackEmail);
           },
           "Recipient of the about panel's feedback mail")
        ->type_name("ADDRESS")
        ->check([](const std::string& address) { return addressFault(address); });

    auto* refresh = cli.add_subcommand(
        "refresh-config",
        "Fetch the global and the advertising configuration from the configuration service, "
        "apply and store them, and print what was done");
    // --config-service and --data-dir may also follow the subcommand's name.
    refresh->fallthrough();
    refresh->callback([&ctx] { ctx.command = runRefresh; });
}

} // namespace ghost::app

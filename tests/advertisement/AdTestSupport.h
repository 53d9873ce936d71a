/*
 * Gives the advertisement tests a common ground: a fixture that rebuilds the process state and a
 * headless engine for each test, a listener that writes down what the game hears, and builders for
 * the JSON configuration. A test usually composes a configuration, passes it to manager(), raises
 * network events and calls deliver() to bring them to the controllers. It then reads the results
 * from the listener, the script's record of network calls, or the captured log, which is also
 * where analytics() finds its events.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "networks/admob/AdMobScript.h"
#include "networks/common/Driver.h"
#include "networks/common/Script.h"
#include "networks/topon/TopOnScript.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertListener.h"
#include "sdk/advertisement/AdvertManager.h"
#include "testing/HeadlessEngine.h"

namespace ghost::adtest {

using Tarn::Json;
using Tarn::advertisement::AdvertManager;
using Tarn::advertisement::AdvertPlacement;

/// Records the game-side callbacks as "onAdLoaded 3 levelend_it".
class RecordingListener : public Tarn::advertisement::AdvertListener {
public:
    void onAdLoaded(int32_t type, const std::string& position) override { add("onAdLoaded", type, position); }
    void onAdShowed(int32_t type, const std::string& position) override { add("onAdShowed", type, position); }
    void onAdClicked(int32_t type, const std::string& position) override {
        add("onAdClicked", type, position);
    }
    void onAdRewarded(int32_t type, const std::string& position) override {
        add("onAdRewarded", type, position);
    }
    // The error text is dropped, so a failure is recorded as just "onAdError 3 p". Tests that care
    // about the text read it from lastError() or the log.
    void onAdError(int32_t type, const std::string& position, const Tarn::OptString&) override {
        add("onAdError", type, position);
    }
    void onAdFinished(int32_t type, const std::string& position) override {
        add("onAdFinished", type, position);
    }

    // In the order of arrival, so that a test can compare the whole sequence at once.
    std::vector<std::string> calls;

private:
    void add(const char* what, int32_t type, const std::string& position) {
        calls.push_back(std::string(what) + " " + std::to_string(type) + " " + position);
    }
};

/// A fresh process with a headless engine, the networks' script driver and no ad manager.
class AdTest : public ::testing::Test {
protected:
    explicit AdTest(testing::HeadlessOptions options = {}) : m_options(std::move(options)) {}

    // Any earlier engine goes first, then the process state, and only then is the new engine
    // built, so that it starts on the clean state. The script is fetched last.
    void SetUp() override {
        m_headless.reset();
        testing::resetProcessState();
        m_headless = std::make_unique<testing::HeadlessEngine>(m_options);
        m_script = &networks::useScript();
    }
    // The process state is reset while the engine still exists, and the engine goes after it.
    void TearDown() override {
        testing::resetProcessState();
        m_headless.reset();
    }

    /// A fresh process again, for tables whose rows each need one.
    void restart() {
        // References taken earlier from headless() or log() dangle after this, as the engine
        // behind them is destroyed. Fetch them again, together with the manager and its
        // placements.
        TearDown();
        SetUp();
    }

    testing::HeadlessEngine& headless() { return *m_headless; }
    networks::Script& script() { return *m_script; }
    CaptureSink& log() { return m_headless->log(); }

    /// The manager, configured from config through the stored copy.
    AdvertManager& manager(const Json& config, bool ifDebug = false) {
        // The configuration has to be stored before getInstance(), since it is not passed as an
        // argument.
        Tarn::TARNUtil::setPreferenceString(Tarn::TARNUtil::PREFERENCE_TAG_ADCONFIG, config.dump());
        return *AdvertManager::getInstance(std::string("ghost"), std::string("a ghost game"), ifDebug);
    }

    /// Lets events raised on the clients' threads reach the controllers (one frame).
    void deliver() {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        // The waits come before the step because an event must already be queued for that frame to
        // run it.
        ASSERT_TRUE(admob::script::waitForDelivery());
        ASSERT_TRUE(topon::script::waitForDelivery());
        m_headless->step();
    }

    /// The analytics events reported so far, as "name param-string".
    std::vector<std::string> analytics() const {
        // Events are read back from the log, so log().clear() also forgets the events reported
        // before it.
        static const std::string head = "TARNMSG TARNUnityReport reportEvent name ";
        std::vector<std::string> out;
        for (const auto& line : m_headless->log().lines()) {
            const auto at = line.find(head);
            if (at == std::string::npos) continue;
            std::string rest = line.substr(at + head.size());
            const auto param = rest.find(" param ");
            // 7 is the length of " param ". A line ending in "name Admob-Banner param
            // reporter,unity" comes out as "Admob-Banner reporter,unity"; an event without
            // parameters keeps its bare name.
            if (param != std::string::npos) rest.replace(param, 7, " ");
            out.push_back(rest);
        }
        return out;
    }

    size_t calls(const char* network, const char* operation) const {
        return m_script->count(network, operation);
    }
    // One string for each call, its arguments joined by commas in order, such as
    // "unit-a,320x50,Bottom" for a banner's creation.
    std::vector<std::string> callArgs(const char* network, const char* operation) const {
        std::vector<std::string> out;
        for (const auto& c : m_script->calls(network, operation)) {
            std::string joined;
            for (const auto& a : c.args)
                joined += (joined.empty() ? "" : ",") + a;
            out.push_back(joined);
        }
        return out;
    }

private:
    // Kept for the fixture's whole life, so that restart() builds the next engine with the same
    // options.
    testing::HeadlessOptions m_options;
    std::unique_ptr<testing::HeadlessEngine> m_headless;
    // Not owned. Null until SetUp() has run, so script(), calls() and callArgs() must not be used
    // from a fixture's constructor.
    networks::Script* m_script = nullptr;
};

/// One vendor entry.
inline Json vendor(const std::string& name, const std::string& appid) {
    return Json{{"name", name}, {"appid", appid}};
}

/// One "adList" entry.
inline Json unit(const std::string& source, const std::string& adid, int loadSecond = 0, int showTimes = 0) {
    // The defaults turn both automatic reloads off: with loadSecond 0 an ad does not expire by
    // age, and with showTimes 0 no number of shows asks for a new one.
    return Json{{"source", source}, {"adid", adid}, {"loadSecond", loadSecond}, {"showTimes", showTimes}};
}

/// One place object.
inline Json place(const std::string& name, const std::string& type, const std::string& playModel, Json adList,
                  int launchTime = 0, bool show = true) {
    return Json{{"name", name},           {"type", type},
                {"playModel", playModel}, {"launchTime", launchTime},
                {"show", show},           {"adList", std::move(adList)}};
}

/// All three networks recorded and started.
inline Json allVendors() {
    return Json::array({vendor("Admob", "admob-app"), vendor("TopOn", "topon-app|topon-key-0042"),
                        vendor("Unity", "unity-game")});
}

// Names all three vendors unless told otherwise, so a test that is about placements need not list
// them.
inline Json config(Json places, Json vendors = allVendors()) {
    return Json{{"vendorList", std::move(vendors)}, {"placeList", std::move(places)}};
}

} // namespace ghost::adtest

/*
 * Checks how the sandbox settings are read from text and from the assets directory, and how the
 * dice built from them set prices. The parsing tests expect a refused value to leave its default
 * in place and a refused text to give no settings at all. The file test loads through a headless
 * engine pointed at a temporary directory. The dice tests rely on equal seeds giving equal draws,
 * so their dice must be called in matching order.
 */
#include <gtest/gtest.h>

#include <array>

#include "networks/common/Driver.h"
#include "networks/common/DriverState.h"
#include "testing/HeadlessEngine.h"
#include "testing/TempDir.h"

namespace ghost::networks {
namespace {

// One input text and what parsing must make of it. When parses is false there is no result to
// compare, and admob goes unread.
struct ParseCase {
    const char* name;
    const char* text;
    bool parses;
    NetworkSandboxSettings admob; // expected
};

TEST(SandboxSettingsTest, ParsesValidKeysAndKeepsDefaultsForBadOnes) {
    const NetworkSandboxSettings defaults;
    // Copies the defaults and applies one change, so a case names only the fields that should
    // differ and the rest are still checked against the defaults.
    auto with = [&](auto change) {
        NetworkSandboxSettings s = defaults;
        change(s);
        return s;
    };
    // The texts expected not to parse are those that are no JSON object or hold an impossible
    // number. A bad value inside a good object costs only itself, except for the upside-down
    // range: 2 and 1 would each pass alone, but both go back to their defaults.
    const std::array cases = {
        ParseCase{"empty object", "{}", true, defaults},
        ParseCase{
            "all keys",
            R"({"admob": {"minLatency": 0.1, "maxLatency": 0.2, "fillRate": 0.5, "showDuration": 1, "seed": 7}})",
            true, with([](auto& s) {
                s.minLatency = 0.1;
                s.maxLatency = 0.2;
                s.fillRate = 0.5;
                s.showDuration = 1.0;
                s.seed = 7;
            })},
        ParseCase{"wrong types", R"({"admob": {"minLatency": "fast", "fillRate": true, "seed": -3}})", true,
                  defaults},
        ParseCase{"range upside down", R"({"admob": {"minLatency": 2, "maxLatency": 1}})", true, defaults},
        ParseCase{"fill rate above one", R"({"admob": {"fillRate": 1.5}})", true, defaults},
        ParseCase{"negative show", R"({"admob": {"showDuration": -1}})", true, defaults},
        // A wait that never ends in practice would stall the run; 1e400 is no number at all.
        ParseCase{"latency past any number", R"({"admob": {"maxLatency": 1e400}})", false, defaults},
        ParseCase{"absurd latency", R"({"admob": {"minLatency": 1e300, "maxLatency": 1e300}})", true,
                  defaults},
        ParseCase{"latency past an hour", R"({"admob": {"maxLatency": 3601}})", true, defaults},
        ParseCase{"show past an hour", R"({"admob": {"showDuration": 1e300}})", true, defaults},
        ParseCase{"an hour is still taken", R"({"admob": {"maxLatency": 3600, "showDuration": 3600}})", true,
                  with([](auto& s) {
                      // The limit is inclusive: 3600 is kept here, while 3601 in the case above
                      // falls back to the default.
                      s.maxLatency = 3600.0;
                      s.showDuration = 3600.0;
                  })},
        ParseCase{"network not an object", R"({"admob": 3})", true, defaults},
        ParseCase{"not JSON", "{admob:", false, defaults},
        ParseCase{"not an object", "[1, 2]", false, defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = SandboxSettings::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.parses);
        // A refused text has already been checked by the assertion above, and reading the empty
        // optional would be undefined.
        if (!parsed) continue;
        EXPECT_EQ(parsed->of("admob").minLatency, c.admob.minLatency);
        EXPECT_EQ(parsed->of("admob").maxLatency, c.admob.maxLatency);
        EXPECT_EQ(parsed->of("admob").fillRate, c.admob.fillRate);
        EXPECT_EQ(parsed->of("admob").showDuration, c.admob.showDuration);
        EXPECT_EQ(parsed->of("admob").seed, c.admob.seed);
    }
    // Entries of the list are judged one by one: the number and the empty string are dropped, and
    // the two good names keep their order.
    auto units = SandboxSettings::parse(R"({"unityads": {"units": ["video", 3, "", "rewardedVideo"]}})");
    ASSERT_TRUE(units);
    EXPECT_EQ(units->of("unityads").units, (std::vector<std::string>{"video", "rewardedVideo"}));
}

TEST(SandboxSettingsTest, AMissingOrBrokenFileIsOneLogLineAndTheDefaults) {
    // The null entry means that no file is written, so one loop covers both the absent and the
    // unreadable file.
    const std::array<const char*, 2> contents = {nullptr, "{ not json"};
    for (const char* content : contents) {
        // Each round resets the process and builds its own engine, so the expected count of one
        // log line belongs to that round's load.
        ghost::testing::resetProcessState();
        const ghost::testing::TempDir dir;
        if (content) dir.write("ad_sandbox.json", content);
        {
            ghost::testing::HeadlessOptions options;
            options.assetsDir = dir.path();
            ghost::testing::HeadlessEngine headless(options);
            const auto settings = SandboxSettings::load();
            EXPECT_EQ(headless.log().count("ad_sandbox.json"), 1u);
            EXPECT_EQ(settings.of("topon").fillRate, 1.0);
            EXPECT_EQ(settings.of("topon").minLatency, 0.5);
            EXPECT_EQ(settings.of("topon").maxLatency, 1.5);
            EXPECT_EQ(settings.of("topon").showDuration, 3.0);
        }
        ghost::testing::resetProcessState();
    }
}

TEST(SandboxSettingsTest, PricesComeFromTheUnitsEcpmOrTheNetworksDefault) {
    auto parsed = SandboxSettings::parse(
        R"({"topon": {"seed": 7, "ecpm": {"paid": 20, "negative": -1, "huge": 5000, "text": "3"}}})");
    ASSERT_TRUE(parsed);
    const auto topon = parsed->of("topon");
    // Of the four entries only "paid" survives: a negative price, one of 5000 and one given as
    // text are left out of the map.
    EXPECT_EQ(topon.ecpm, (std::map<std::string, double>{{"paid", 20.0}}));

    SandboxDice dice(topon);
    struct Row {
        const char* unit;
        PricedKind kind;
        double ecpm;
    };
    // The price refused for "negative" makes it behave like "other", which was never listed: both
    // are expected at the network's default for their kind.
    const std::array<Row, 3> rows{
        {{"paid", PricedKind::Banner, 20.0},
         {"negative", PricedKind::Interstitial, defaultEcpm("topon", PricedKind::Interstitial)},
         {"other", PricedKind::Rewarded, defaultEcpm("topon", PricedKind::Rewarded)}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.unit);
        const auto value = dice.paid("topon", row.unit, row.kind);
        // One impression earns a thousandth of the eCPM, within a fifth either way.
        EXPECT_GE(value.valueMicros, static_cast<int64_t>(row.ecpm * 1000 * 0.8) - 1);
        // For "paid" the bounds are 20 * 1000 * 0.8 = 16,000 and 20 * 1000 * 1.2 = 24,000 micros,
        // each widened by one to absorb rounding.
        EXPECT_LE(value.valueMicros, static_cast<int64_t>(row.ecpm * 1000 * 1.2) + 1);
        EXPECT_EQ(value.currency, "USD");
        EXPECT_EQ(value.precision, "estimated");
    }
}

TEST(SandboxSettingsTest, SeededPricesRepeatAndLeaveTheLatenciesAlone) {
    NetworkSandboxSettings settings;
    settings.seed = 42;
    // Three dice share one seed: plain never draws a price, while priced and again draw a price
    // before each latency and fill. Comparing priced with again shows that prices repeat;
    // comparing plain with priced shows that drawing prices does not shift the other draws.
    SandboxDice plain(settings);
    SandboxDice priced(settings);
    SandboxDice again(settings);
    for (int i = 0; i < 5; ++i) {
        const auto first = priced.paid("admob", "u", PricedKind::Interstitial);
        EXPECT_EQ(first.valueMicros, again.paid("admob", "u", PricedKind::Interstitial).valueMicros);
        EXPECT_EQ(plain.latency(), priced.latency());
        EXPECT_EQ(plain.fills(), priced.fills());
        // Keeps the calls made on again in step with those on priced, so the next round compares
        // prices drawn after the same history.
        again.latency();
        again.fills();
    }
}

} // namespace
} // namespace ghost::networks

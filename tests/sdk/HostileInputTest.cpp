// Configuration texts as a hostile service, store or file would send them: nested too deep,
// too large, hiding the TopOn key behind escapes, or naming a service address that must not be
// contacted.
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/Json.h"
#include "sdk/ConfigCheck.h"
#include "sdk/ConfigLogText.h"
#include "sdk/RemoteRefreshStatus.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "tests/sdk/ConfigServiceSupport.h"
#include "tests/sdk/FlowSupport.h"

namespace {

using flowtest::ConfigService;
using flowtest::FlowWorld;
using Tarn::SdkSettings;
using Tarn::TARNManager;
using Tarn::TARNUtil;

const std::string PACKAGED = R"({"appname":"Ghost","channel":"test"})";
const std::string PACING_KEY = "advertparam_levelend_it_levelinterval";
const std::string TOPON_KEY = "5c0e8a47d1b29f36e8a07c4d52b1f9e3";

std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

/// A global configuration whose pacing value is nested depth levels deep.
std::string deepGlobal(size_t depth) {
    return R"({"channel":"test",")" + PACING_KEY + "\":" + nested(depth) + "}";
}

size_t errorLines(ghost::CaptureSink& log) {
    size_t n = 0;
    for (const auto& e : log.entries())
        n += e.severity == ghost::Severity::Error;
    return n;
}

/// Every path that reads the pacing values and then ends a level, as a level win does.
void winALevel() {
    (void)TARNManager::getAdvertParamLevelInterval("levelend_it");
    TARNManager::levelStart({}, std::string("1"), 1, std::nullopt);
    TARNManager::levelSuccess({}, std::string("1"), 1, std::nullopt, std::nullopt, true);
}

class HostileRefresh : public ::testing::Test {
protected:
    HostileRefresh() : world(PACKAGED) {
        SdkSettings::setOverrides(service.base(), std::nullopt);
        EXPECT_TRUE(TARNManager::init());
        world.headless().log().clear();
    }

    ConfigService service;
    FlowWorld world;
};

TEST_F(HostileRefresh, AnAnswerBeyondTheLimitsIsNeitherAppliedNorStored) {
    struct Row {
        const char* name;
        std::string global;
        std::string advertising;
        const char* reason;
    };
    const std::string huge = R"({"appname":")" + std::string(ghost::MAX_JSON_BYTES, 'x') + "\"}";
    const std::array<Row, 3> rows{{
        {"global nested 100000 deep", deepGlobal(100000), flowtest::TEST_ADCFG, "nested deeper than 64"},
        {"advertising nested 100000 deep", PACKAGED,
         R"({"vendorList":[],"placeList":)" + nested(100000) + "}", "nested deeper than 64"},
        {"global over the size limit", huge, flowtest::TEST_ADCFG, "larger than"},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TARNUtil::setPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG, std::nullopt);
        TARNUtil::setPreferenceString(TARNUtil::PREFERENCE_TAG_ADCONFIG, std::nullopt);
        world.headless().log().clear();
        service.answer(0, {200, row.global});
        service.answer(1, {200, row.advertising});

        flowtest::runToEnd(world, TARNManager::updateRemoteConfig());

        auto& log = world.headless().log();
        EXPECT_EQ(log.count(row.reason), 1u);
        EXPECT_EQ(errorLines(log), 1u);
        const auto stored =
            row.global == PACKAGED ? TARNUtil::PREFERENCE_TAG_ADCONFIG : TARNUtil::PREFERENCE_TAG_GBCONFIG;
        EXPECT_EQ(TARNUtil::getPreferenceString(stored).value_or(""), "");
        EXPECT_EQ(TARNManager::m_appname, "Ghost");
        winALevel();
    }
}

TEST(HostileStartup, AConfigurationBeyondTheLimitsIsRefusedWithOneLineAndTheGameGoesOn) {
    struct Row {
        const char* name;
        std::optional<std::string> packagedGlobal;
        std::optional<std::string> storedGlobal;
        std::optional<std::string> packagedAdvertising;
        std::optional<std::string> storedAdvertising;
        const char* source;
    };
    const std::string deepAd = R"({"vendorList":)" + nested(100000) + "}";
    const std::array<Row, 4> rows{{
        {"packaged gbcfg.json", deepGlobal(900), std::nullopt, flowtest::TEST_ADCFG, std::nullopt,
         "packaged gbcfg"},
        {"stored gbconfig", PACKAGED, deepGlobal(100000), flowtest::TEST_ADCFG, std::nullopt, "stored gbcfg"},
        {"packaged adcfg.json", PACKAGED, std::nullopt, deepAd, std::nullopt, "adcfg.json"},
        {"stored adconfig", PACKAGED, std::nullopt, flowtest::TEST_ADCFG, deepAd, "stored adconfig"},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FlowWorld world(row.packagedGlobal, row.packagedAdvertising);
        if (row.storedGlobal)
            TARNUtil::setPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG, row.storedGlobal);
        if (row.storedAdvertising)
            TARNUtil::setPreferenceString(TARNUtil::PREFERENCE_TAG_ADCONFIG, row.storedAdvertising);

        ASSERT_TRUE(TARNManager::init());
        winALevel();

        auto& log = world.headless().log();
        EXPECT_EQ(log.count(std::string("json: ") + row.source + " refused: nested deeper than 64 levels"),
                  1u);
        EXPECT_EQ(log.count("refused"), 1u);
    }
}

TEST(HostileConfigCheck, TheCheckerRefusesWhatTheSdkRefuses) {
    for (const auto& text : {deepGlobal(100000), R"({"vendorList":)" + nested(65) + "}"}) {
        const auto problems = Tarn::ConfigCheck::check(Tarn::ConfigCheck::kindOf("config.json", text), text);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].place, "/");
        EXPECT_EQ(problems[0].message, "the configuration is nested deeper than 64 levels");
    }
}

TEST(HostileSettings, ASettingsFileBeyondTheLimitsLeavesTheDefaults) {
    FlowWorld world(std::nullopt);
    flowtest::writeFile(world.headless().dataDir() / SdkSettings::FILE_NAME,
                        R"({"feedback_email":"x@y.example","config_service":)" + nested(100000) + "}");
    SdkSettings::setOverrides(std::nullopt, std::nullopt);

    EXPECT_EQ(SdkSettings::feedbackEmail(), SdkSettings::DEFAULT_FEEDBACK_EMAIL);
    EXPECT_EQ(world.headless().log().count("json: settings.json refused: nested deeper than 64 levels"), 1u);
    EXPECT_EQ(errorLines(world.headless().log()), 1u);
}

// The key in every spelling JSON allows: plain, with \u escapes, with an escaped "/", and
// with the vendor's name escaped too.
struct SpellingCase {
    const char* name;
    std::string appid;  ///< as written in the JSON text
    std::string key;    ///< as decoded
    std::string vendor; ///< as written
};

const std::array<SpellingCase, 4> SPELLINGS{{
    {"plain", "a62b|" + TOPON_KEY, TOPON_KEY, "TopOn"},
    {"unicode escapes", "a62b|5c0e8a47d1b29f36e8a07c4d52b1\\u0066\\u0039e3", TOPON_KEY, "TopOn"},
    {"escaped solidus", "a62b|5c0e8a47d1b2\\/9f36e8a07c\\/d52b1f9e3", "5c0e8a47d1b2/9f36e8a07c/d52b1f9e3",
     "TopOn"},
    {"escaped vendor name", "a62b|" + TOPON_KEY, TOPON_KEY, "T\\u006fpOn"},
}};

std::string adcfgWith(const SpellingCase& c) {
    return R"({"vendorList":[{"name":")" + c.vendor + R"(","appid":")" + c.appid + R"("}],"placeList":[]})";
}

/// No line holds the key, in its decoded or its written spelling.
void expectNoKey(ghost::CaptureSink& log, const SpellingCase& c) {
    EXPECT_EQ(log.count(c.key), 0u);
    EXPECT_EQ(log.count(c.appid.substr(c.appid.find('|') + 1)), 0u);
}

TEST(SecretInTheLog, TheTopOnKeyIsMaskedOnEveryConfigurationLineWhateverItsSpelling) {
    for (const auto& c : SPELLINGS) {
        SCOPED_TRACE(c.name);
        ConfigService service; // outlives the engine, whose connection it would wait for
        FlowWorld world(PACKAGED, adcfgWith(c));
        SdkSettings::setOverrides(service.base(), std::nullopt);
        ASSERT_TRUE(TARNManager::init());
        // A stored copy that differs from the answer, so the answer is logged.
        service.answer(0, {200, PACKAGED});
        service.answer(1, {200, adcfgWith(c) + " "});
        flowtest::runToEnd(world, TARNManager::updateRemoteConfig());

        auto& log = world.headless().log();
        EXPECT_EQ(log.count("TARNMSG AdvertManager Init config by {"), 1u);
        EXPECT_EQ(log.count("TARNMSG AdvertManager get remote config {"), 1u);
        EXPECT_TRUE(log.contains("Init config by {\"vendorList\":[{\"name\":\"" + c.vendor +
                                 "\",\"appid\":\"a62b|****f9e3\"}]"));
        expectNoKey(log, c);
    }
}

TEST(SecretInTheLog, ATextThatIsNotJsonIsLoggedBySizeAlone) {
    const std::string broken = R"({"vendorList":[{"name":"TopOn","appid":"a62b|)" + TOPON_KEY + "\"}";
    ConfigService service;
    FlowWorld world(PACKAGED, broken);
    SdkSettings::setOverrides(service.base(), std::nullopt);
    ASSERT_TRUE(TARNManager::init());
    service.answer(0, {200, broken});
    service.answer(1, {200, broken});
    flowtest::runToEnd(world, Tarn::advertisement::AdvertManager::Instance()->updateRemoteConfig("test"));

    auto& log = world.headless().log();
    const std::string size = "(" + std::to_string(broken.size()) + " bytes that are not a JSON text)";
    EXPECT_TRUE(log.contains("TARNMSG AdvertManager Init config by " + size));
    EXPECT_TRUE(log.contains("TARNMSG AdvertManager get remote config " + size));
    EXPECT_EQ(log.count(TOPON_KEY), 0u);
}

// A TopOn app id may be pasted without its "|" (the key alone, or id and key run together),
// and the vendor's name may be spelt in another case: the id is still a secret.
TEST(SecretInTheLog, ATopOnAppIdIsMaskedWhateverItsShapeAndTheVendorsSpelling) {
    struct Row {
        const char* vendor;
        std::string appid;
        std::string secret; ///< what no line may hold
    };
    const std::array<Row, 5> rows{{
        {"TopOn", TOPON_KEY, TOPON_KEY},
        {"topon", "a62b|" + TOPON_KEY, TOPON_KEY},
        {"TOPON", TOPON_KEY, TOPON_KEY},
        {" Top-On ", "a62b|" + TOPON_KEY + "|extra", TOPON_KEY},
        {"topon", "a62b" + TOPON_KEY, "a62b" + TOPON_KEY},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.vendor) + " " + row.appid);
        const std::string adcfg = R"({"vendorList":[{"name":")" + std::string(row.vendor) + R"(","appid":")" +
                                  row.appid +
                                  R"("}],)"
                                  R"("placeList":[]})";
        FlowWorld world(PACKAGED, adcfg);
        ASSERT_TRUE(TARNManager::init());

        auto& log = world.headless().log();
        EXPECT_EQ(log.count("TARNMSG AdvertManager Init config by {"), 1u);
        EXPECT_EQ(log.count("initVendor source "), 1u);
        EXPECT_EQ(log.count(row.secret), 0u);
        EXPECT_EQ(log.count(row.secret.substr(0, row.secret.size() - 4)), 0u) << "only the last four show";
        // "TopOn" without "|" is refused and not listed; every other spelling is recorded.
        for (const auto& vendor : Tarn::advertisement::AdvertManager::inspect().vendors)
            EXPECT_EQ(vendor.appId.find(row.secret.substr(0, 8)), std::string::npos) << vendor.appId;
    }
}

TEST(SecretInTheLog, ATextWithoutAKeyIsLoggedAsWritten) {
    const std::array<std::string, 3> texts{
        "",
        R"({ "vendorList": [ { "name": "Unity", "appid": "a|b\u0063" } ], "x": "TopOn" })",
        R"({"vendorList":[{"name":"TopOn","appid":"id|"}]})",
    };
    for (const auto& text : texts)
        EXPECT_EQ(Tarn::configLogText(text), text);
    // Only the literal that held the key is written anew; the rest stays byte for byte.
    EXPECT_EQ(Tarn::configLogText(R"({ "vendorList" : [ {"name":"TopOn","appid":"id|k\u0065y-5678|x"} ] })"),
              R"({ "vendorList" : [ {"name":"TopOn","appid":"id|****5678|x"} ] })");
}

struct AddressCase {
    const char* text;
    std::optional<std::string> normal; ///< no value: refused
};

TEST(ServiceAddress, OnlyAnHttpAddressWithAHostAndAValidPortAndNoUserIsTaken) {
    const std::array<AddressCase, 16> cases{{
        {"https://cfg.example.com/", "https://cfg.example.com"},
        {"HTTP://Cfg.Example.com:8080/base//", "HTTP://Cfg.Example.com:8080/base"},
        {"http://127.0.0.1:1", "http://127.0.0.1:1"},
        {"http://[::1]:65535/x", "http://[::1]:65535/x"},
        {"ftp://x", std::nullopt},
        {"notaurl", std::nullopt},
        {"http://:99", std::nullopt},
        {"http://host:99999", std::nullopt},
        {"http://host:0", std::nullopt},
        {"http://host:", std::nullopt},
        {"http://host:8a", std::nullopt},
        {"http://user:secret@host", std::nullopt},
        {"http://user@host/", std::nullopt},
        {"http://ho st", std::nullopt},
        {"http://[::1", std::nullopt},
        {"http://host\\@evil", std::nullopt},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SdkSettings::normalizeServiceAddress(c.text), c.normal);
        EXPECT_EQ(SdkSettings::serviceAddressFault(c.text).empty(), c.normal.has_value());
        EXPECT_EQ(SdkSettings::serviceAddressFault(c.text).find("secret"), std::string::npos);
    }
}

TEST(ServiceAddress, ARefusedAddressFromAnySourceMeansNothingIsSent) {
    enum class Source { File, Environment, Flag };
    const std::array<Source, 3> sources{Source::File, Source::Environment, Source::Flag};
    const std::array<std::string, 3> refused{"ftp://x", "http://:99", "http://user:secret@127.0.0.1:1"};
    for (const auto source : sources) {
        for (const auto& address : refused) {
            SCOPED_TRACE(address + " from source " + std::to_string(static_cast<int>(source)));
            FlowWorld world(PACKAGED);
            ::unsetenv(SdkSettings::ENV_CONFIG_SERVICE);
            SdkSettings::setOverrides(std::nullopt, std::nullopt);
            if (source == Source::File)
                flowtest::writeFile(world.headless().dataDir() / SdkSettings::FILE_NAME,
                                    R"({"config_service":")" + address + "\"}");
            if (source == Source::Environment) ::setenv(SdkSettings::ENV_CONFIG_SERVICE, address.c_str(), 1);
            if (source == Source::Flag) SdkSettings::setOverrides(address, std::nullopt);
            EXPECT_TRUE(TARNManager::init());

            flowtest::runToEnd(world, TARNManager::updateRemoteConfig());
            ::unsetenv(SdkSettings::ENV_CONFIG_SERVICE);

            const auto& status = Tarn::RemoteRefreshStatus::last();
            EXPECT_FALSE(status.global.requested);
            EXPECT_FALSE(status.advertising.requested);
            auto& log = world.headless().log();
            EXPECT_EQ(log.count("config service from"), 1u);
            EXPECT_EQ(log.count("secret"), 0u);
            EXPECT_EQ(log.count("updateRemoteConfig http"), 0u);
        }
    }
}

} // namespace

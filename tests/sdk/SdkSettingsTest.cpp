/*
 * Checks where the config service address and the feedback address come from: built-in defaults, a
 * settings file in the data directory, environment variables, and overrides set by code, with
 * later ones winning. Each case builds a fresh world, puts its sources in place and only then
 * reads the settings. Error lines in the log are counted too, because a value that is turned down
 * has to be reported. Environment variables belong to the whole process, so a scoped helper puts
 * them back after use.
 */
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "sdk/SdkSettings.h"
#include "tests/sdk/FlowSupport.h"

namespace {

using Tarn::SdkSettings;

/// Sets or clears an environment variable for the span of a test, then restores it.
class ScopedEnv {
public:
    // The old value is copied before the change, since setenv may invalidate the pointer from
    // getenv. The name is kept as a bare pointer and must outlive this object.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        set(value);
    }
    // An empty optional removes the variable, so one that was unset before is unset again and not
    // left as an empty string.
    ~ScopedEnv() { set(m_old); }

private:
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(m_name, value->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    const char* m_name;
    std::optional<std::string> m_old;
};

struct SourceCase {
    const char* name;
    // In the three sources, nullopt means that the source is not there at all.
    std::optional<std::string> file;
    std::optional<std::string> env;
    std::optional<std::string> flag;
    std::string service;
    std::string feedback;
    size_t errorLines;
};

TEST(SdkSettings, LaterSourcesWinAndARefusedValueLeavesNoAddress) {
    const std::string def = SdkSettings::DEFAULT_CONFIG_SERVICE;
    const std::string mail = SdkSettings::DEFAULT_FEEDBACK_EMAIL;
    const std::array<SourceCase, 9> cases{{
        {"defaults", std::nullopt, std::nullopt, std::nullopt, def, mail, 0},
        {"file", R"({"config_service":"https://cfg.example.com/","feedback_email":"a@b.example"})",
         std::nullopt, std::nullopt, "https://cfg.example.com", "a@b.example", 0},
        {"environment over file", R"({"config_service":"https://cfg.example.com"})",
         "http://env.example.com:8080", std::nullopt, "http://env.example.com:8080", mail, 0},
        {"flag over environment", std::nullopt, "https://env.example.com", "https://flag.example.com",
         "https://flag.example.com", mail, 0},
        {"malformed file", "{not json", std::nullopt, std::nullopt, def, mail, 1},
        {"key of another type", R"({"config_service":42})", std::nullopt, std::nullopt, def, mail, 1},
        {"scheme that is not http", R"({"config_service":"https://cfg.example.com"})", "file:///etc",
         std::nullopt, "", mail, 1},
        {"query or missing host", std::nullopt, "https://env.example.com?x=1", "https:///path", "", mail, 2},
        {"refused file, then a flag", R"({"config_service":"ftp://x"})", std::nullopt,
         "https://flag.example.com", "https://flag.example.com", mail, 1},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flowtest::FlowWorld world(std::nullopt);
        // Written before the first read below, into the data directory that the new world has just
        // set up.
        if (c.file) flowtest::writeFile(world.headless().dataDir() / SdkSettings::FILE_NAME, *c.file);
        ScopedEnv env(SdkSettings::ENV_CONFIG_SERVICE, c.env);
        // Cleared in every case, so a variable set on the machine running the tests cannot change
        // the expected address.
        ScopedEnv mailEnv(SdkSettings::ENV_FEEDBACK_EMAIL, std::nullopt);
        // Called in every round, also with nullopt, so that no flag is carried over from the case
        // before.
        SdkSettings::setOverrides(c.flag, std::nullopt);

        EXPECT_EQ(SdkSettings::configService(), c.service);
        EXPECT_EQ(SdkSettings::feedbackEmail(), c.feedback);
        size_t errors = 0;
        for (const auto& e : world.headless().log().entries())
            errors += e.severity == ghost::Severity::Error;
        // A malformed file is reported once, even though two settings were read above.
        EXPECT_EQ(errors, c.errorLines);
    }
}

TEST(SdkSettings, FeedbackAddressFollowsTheSamePriority) {
    flowtest::FlowWorld world(std::nullopt);
    flowtest::writeFile(world.headless().dataDir() / SdkSettings::FILE_NAME,
                        R"({"feedback_email":"file@x.example"})");
    ScopedEnv env(SdkSettings::ENV_FEEDBACK_EMAIL, "env@x.example");
    EXPECT_EQ(SdkSettings::feedbackEmail(), "env@x.example");
    // Set after a first read, so the override must take effect even when the address has already
    // been asked for.
    SdkSettings::setOverrides(std::nullopt, "flag@x.example");
    EXPECT_EQ(SdkSettings::feedbackEmail(), "flag@x.example");
}

} // namespace

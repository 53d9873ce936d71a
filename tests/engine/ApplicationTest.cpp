#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "testing/HeadlessEngine.h"
#include "tests/engine/FakeOpener.h"

namespace {

namespace fs = std::filesystem;
using ghost::SystemLanguage;

TEST(Application, LanguageFromLocaleNamesAndFlags) {
    struct Row {
        const char* text;
        SystemLanguage language;
    };
    const std::array<Row, 14> rows{{
        {"en", SystemLanguage::English},
        {"en_US.UTF-8", SystemLanguage::English},
        {"C", SystemLanguage::English},
        {"zh", SystemLanguage::Chinese},
        {"zh-Hans", SystemLanguage::ChineseSimplified},
        {"zh-Hant", SystemLanguage::ChineseTraditional},
        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {"zh_SG", SystemLanguage::ChineseSimplified},
        {"zh_TW.Big5", SystemLanguage::ChineseTraditional},
        {"zh_HK", SystemLanguage::ChineseTraditional},
        {"zh_CN.UTF-8@pinyin", SystemLanguage::ChineseSimplified},
        {"fr_FR.UTF-8", SystemLanguage::Unknown},
        {"", SystemLanguage::Unknown},
        {"zhx", SystemLanguage::Unknown},
    }};
    for (const auto& row : rows)
        EXPECT_EQ(ghost::parseLanguage(row.text), row.language) << row.text;
}

// "xdg-open" exits 3 with "no method available" where nothing handles the address.
TEST(SystemOpener, AnOpenerThatFailsIsToldLikeAMissingOneAndWhatItSaysGoesToTheLogOnly) {
    struct Row {
        int status;
        bool told;
    };
    for (const Row row : {Row{3, true}, Row{0, false}}) {
        SCOPED_TRACE(row.status);
        ghost::testing::HeadlessEngine h;
        const std::string said = "xdg-open: no method available for opening 'mailto:help@ghost.example'";
        ghost::testing::FakeOpener opener(h.dataDir() / "bin", row.status, said);
        std::vector<std::string> told;
        ghost::Application& app = h.engine().app();
        app.setOpenFailedListener([&told](const std::string& url) { told.push_back(url); });
        {
            ghost::testing::StderrToFile terminal(h.dataDir() / "stderr.txt");
            EXPECT_TRUE(app.openURL("mailto:help@ghost.example"));
            EXPECT_TRUE(told.empty()) << "it is told once the opener has ended";
            app.waitForOpeners();
        }
        EXPECT_EQ(told, row.told ? std::vector<std::string>{"mailto:help@ghost.example"}
                                 : std::vector<std::string>{});
        EXPECT_EQ(ghost::readTextFile(h.dataDir() / "stderr.txt"), "") << "nothing reaches the terminal";
        const auto lines = h.log().entries();
        const auto saidLine = std::find_if(lines.begin(), lines.end(), [&](const auto& e) {
            return e.text == "platform: xdg-open: " + said;
        });
        ASSERT_NE(saidLine, lines.end());
        EXPECT_EQ(saidLine->severity, ghost::Severity::Message);
        EXPECT_EQ(h.log().count("platform: xdg-open could not open the address (exit status 3)"),
                  row.told ? 1u : 0u);
    }
}

TEST(Application, DeviceIdentifierIsMadeOnceAndKept) {
    ghost::testing::HeadlessEngine h;
    const std::string id = h.engine().app().deviceUniqueIdentifier();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    ghost::ApplicationConfig config;
    config.dataDir = h.dataDir();
    ghost::Application second(config);
    EXPECT_EQ(second.deviceUniqueIdentifier(), id);

    // A damaged file gets a fresh identifier rather than garbage.
    std::ofstream(h.dataDir() / "device_id") << "not an id";
    ghost::Application third(config);
    EXPECT_NE(third.deviceUniqueIdentifier(), "not an id");
    EXPECT_EQ(third.deviceUniqueIdentifier().size(), 32u);
}

TEST(Application, TextResourcesAreFoundWithoutExtensionAndStayInsideTheRoot) {
    ghost::testing::HeadlessEngine h;
    const fs::path root = h.dataDir() / "res";
    fs::create_directories(root / "localizations");
    std::ofstream(root / "localizations" / "string.txt") << "hello";
    std::ofstream(root / "localizations" / "tarnstring.json") << "{}";
    std::ofstream(h.dataDir() / "secret.txt") << "outside";
    ghost::ApplicationConfig config;
    config.resourcesDir = root;
    ghost::Application app(config);
    EXPECT_EQ(app.loadTextResource("localizations/string"), "hello");
    EXPECT_EQ(app.loadTextResource("localizations/tarnstring"), "{}");
    EXPECT_EQ(app.loadTextResource("localizations/none"), std::nullopt);
    EXPECT_EQ(app.loadTextResource("../secret"), std::nullopt);
    EXPECT_EQ(app.loadTextResource((h.dataDir() / "secret").string()), std::nullopt);
    EXPECT_EQ(app.loadTextResource(""), std::nullopt);
}

TEST(Application, AtomicWriteReplacesWholeAndReadTextFileRefusesFolders) {
    ghost::testing::HeadlessEngine h;
    const fs::path file = h.dataDir() / "deep" / "a.json";
    ASSERT_TRUE(ghost::writeFileAtomically(file, "one"));
    ASSERT_TRUE(ghost::writeFileAtomically(file, "two"));
    EXPECT_EQ(ghost::readTextFile(file), "two");
    EXPECT_EQ(ghost::readTextFile(h.dataDir()), std::nullopt);
    EXPECT_EQ(ghost::readTextFile(h.dataDir() / "missing"), std::nullopt);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u); // no temporary left behind
}

TEST(Application, StorageLimitsComeFromSettingsAndBadValuesKeepTheDefault) {
    struct Row {
        const char* settings;
        uint64_t logMaxBytes;
        int logFiles;
        uint64_t eventsKeep;
        size_t errorLines;
    };
    const ghost::StorageLimits d;
    const std::array rows{
        Row{nullptr, d.logMaxBytes, d.logFiles, d.eventsKeep, 0},
        Row{"not json", d.logMaxBytes, d.logFiles, d.eventsKeep, 0},
        Row{R"({"config_service":"https://x.example"})", d.logMaxBytes, d.logFiles, d.eventsKeep, 0},
        Row{R"({"log_max_bytes":65536,"log_files":5,"events_keep":200})", 65536, 5, 200, 0},
        Row{R"({"log_max_bytes":10,"log_files":0,"events_keep":-1})", d.logMaxBytes, d.logFiles, d.eventsKeep,
            3},
        Row{R"({"log_max_bytes":"big","log_files":2.5,"events_keep":true})", d.logMaxBytes, d.logFiles,
            d.eventsKeep, 3},
    };
    for (const auto& row : rows) {
        ghost::testing::HeadlessEngine h;
        if (row.settings) std::ofstream(h.dataDir() / "settings.json") << row.settings;
        const auto limits = ghost::StorageLimits::fromSettings(h.dataDir());
        const std::string trace = row.settings ? row.settings : "(no file)";
        EXPECT_EQ(limits.logMaxBytes, row.logMaxBytes) << trace;
        EXPECT_EQ(limits.logFiles, row.logFiles) << trace;
        EXPECT_EQ(limits.eventsKeep, row.eventsKeep) << trace;
        EXPECT_EQ(h.log().count("settings: "), row.errorLines) << trace;
    }
}

TEST(Application, OpenUrlGoesThroughTheReplaceableOpener) {
    ghost::testing::HeadlessEngine h;
    std::vector<std::string> opened;
    h.engine().app().setUrlOpener(
        [](const std::string& url, void* ctx) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(url);
            return true;
        },
        &opened);
    EXPECT_TRUE(h.engine().app().openURL("mailto:a@b.c?subject=x%20y"));
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:a@b.c?subject=x%20y"});

    // The system opener refuses, before starting anything, an address it would read as an option.
    h.engine().app().setUrlOpener(nullptr, nullptr);
    EXPECT_FALSE(h.engine().app().openURL("--help"));
    EXPECT_FALSE(h.engine().app().openURL(""));
    EXPECT_EQ(h.log().count("refusing to open address"), 2u);
}

TEST(Application, AProductsFoldersAreNamedForItAndFollowTheEnvironment) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string saved = oldXdg ? oldXdg : "";
    const ghost::ProductIdentity studio{"studio-game", "com.example.studio", "2.1.0"};
    ::setenv("XDG_DATA_HOME", "/data-home", 1);
    EXPECT_EQ(ghost::ApplicationConfig::forProduct(studio).dataDir, fs::path("/data-home/studio-game"));
    EXPECT_EQ(ghost::ApplicationConfig::forProduct({"ghost", "com.moltrix.ghost"}).dataDir,
              fs::path("/data-home/ghost"));
    // A relative XDG_DATA_HOME is ignored.
    ::setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(ghost::ApplicationConfig::forProduct(studio).dataDir.filename(), "studio-game");
    EXPECT_TRUE(ghost::ApplicationConfig::forProduct(studio).dataDir.is_absolute());
    if (oldXdg)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    const auto d = ghost::ApplicationConfig::forProduct(studio);
    EXPECT_EQ(d.identifier, "com.example.studio");
    EXPECT_EQ(d.version, "2.1.0");
    EXPECT_EQ(d.assetsDir, d.resourcesDir);
}

TEST(Application, AssetsAreLookedForBesideTheProgramThenInTheAbsoluteDesktopDataFolders) {
    const char* old = std::getenv("XDG_DATA_DIRS");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_DIRS", "/opt/share:relative::/usr/share/", 1);
    const auto candidates = ghost::assetsFolderCandidates("studio-game");
    if (old)
        ::setenv("XDG_DATA_DIRS", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_DIRS");

    ASSERT_EQ(candidates.size(), 3u);
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(candidates[0], exe.parent_path().parent_path() / "share" / "studio-game" / "assets");
    EXPECT_EQ(candidates[1], fs::path("/opt/share/studio-game/assets"));
    EXPECT_EQ(candidates[2], fs::path("/usr/share/studio-game/assets"));
}

// Sets environment variables for one scope and puts back what was there.
class ScopedEnvironment {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old != nullptr, old ? old : ""});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had)
                ::setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                ::unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

TEST(Application, SettingsAndTheRunLogHaveTheirOwnBaseFolders) {
    const ghost::ProductIdentity studio{"studio-game", "com.example.studio"};
    ScopedEnvironment env;
    env.set("HOME", "/home/player");
    env.set("XDG_DATA_HOME", nullptr);
    env.set("XDG_CONFIG_HOME", nullptr);
    env.set("XDG_STATE_HOME", nullptr);
    auto c = ghost::ApplicationConfig::forProduct(studio);
    EXPECT_EQ(c.dataDir, fs::path("/home/player/.local/share/studio-game"));
    EXPECT_EQ(c.configDir, fs::path("/home/player/.config/studio-game"));
    EXPECT_EQ(c.stateDir, fs::path("/home/player/.local/state/studio-game"));

    env.set("XDG_CONFIG_HOME", "/cfg");
    env.set("XDG_STATE_HOME", "relative/state");
    c = ghost::ApplicationConfig::forProduct(studio);
    EXPECT_EQ(c.configDir, fs::path("/cfg/studio-game"));
    EXPECT_EQ(c.stateDir, fs::path("/home/player/.local/state/studio-game")) << "a relative base is ignored";

    c.useOneFolder("/one");
    EXPECT_EQ(c.dataDir, fs::path("/one"));
    EXPECT_EQ(c.configDir, fs::path("/one"));
    EXPECT_EQ(c.stateDir, fs::path("/one"));
}

TEST(Application, ANewInstallUsesTheNewFoldersAndAnOlderOneKeepsItsFiles) {
    ghost::testing::TempDir dir;
    ghost::ApplicationConfig c;
    c.dataDir = dir.path() / "data";
    c.configDir = dir.path() / "config";
    c.stateDir = dir.path() / "state";
    fs::create_directories(c.dataDir);
    fs::create_directories(c.configDir);

    // New: nothing anywhere, so the new places.
    EXPECT_EQ(c.settingsFile(), c.configDir / "settings.json");
    EXPECT_EQ(c.runLogFolder("ghost.log"), c.stateDir);

    // Older: the files in the data folder are still read and written where they are.
    std::ofstream(c.dataDir / "settings.json") << R"({"log_files": 1})";
    std::ofstream(c.dataDir / "ghost.log") << "an older run\n";
    EXPECT_EQ(c.settingsFile(), c.dataDir / "settings.json");
    EXPECT_EQ(ghost::StorageLimits::fromFile(c.settingsFile()).logFiles, 1);
    EXPECT_EQ(c.runLogFolder("ghost.log"), c.dataDir);

    // A settings file in the configuration folder wins over the data folder's.
    std::ofstream(c.configDir / "settings.json") << R"({"log_files": 5})";
    EXPECT_EQ(c.settingsFile(), c.configDir / "settings.json");
    EXPECT_EQ(ghost::StorageLimits::fromFile(c.settingsFile()).logFiles, 5);
    EXPECT_TRUE(fs::exists(c.dataDir / "settings.json")) << "nothing moves";
}

TEST(Application, AProgramWithoutAnIdentifierOrAFolderNameIsRefusedInOneLine) {
    struct Row {
        ghost::ProductIdentity product;
        bool fine;
    };
    const Row rows[] = {
        {{"studio-game", "com.example.studio"}, true}, {{"studio-game", ""}, false},
        {{"", "com.example.studio"}, false},           {{"..", "com.example.studio"}, false},
        {{".hidden", "com.example.studio"}, false},    {{"a/b", "com.example.studio"}, false},
    };
    for (const Row& row : rows) {
        const std::string why = row.product.problem();
        EXPECT_EQ(why.empty(), row.fine) << row.product.name << " " << row.product.identifier;
        EXPECT_EQ(why.find('\n'), std::string::npos);
    }
}

} // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/PreferenceStore.h"
#include "tests/app/GhostProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace ghost::apptest;

using ScreenshotScenes = GhostProcessTest;

std::optional<int32_t> storedLevel(const fs::path& dataDir) {
    ghost::PreferenceStore store(dataDir / "prefs.db");
    if (!store.hasKey("Level")) return std::nullopt;
    return store.getInt("Level", 0);
}

// Pictures of a later day, its pause, win or lose panel or the map of days leave the player's
// progress and the recorded events as they were: no level is reported won or lost and no next
// level stored.
TEST_F(ScreenshotScenes, PicturesOfAnotherDayKeepTheStoredProgress) {
    const fs::path data = dataDir();
    for (std::optional<int32_t> before : {std::optional<int32_t>{}, std::optional<int32_t>{4}}) {
        fs::remove_all(data);
        if (before) {
            fs::create_directories(data);
            ghost::PreferenceStore store(data / "prefs.db");
            store.setInt("Level", *before);
            store.flush();
        }
        for (const char* scene : {"Pause", "Win", "Lose", "Map"}) {
            const std::string file = (m_dir / (std::string(scene) + ".png")).string();
            const RunResult r = run({"--screenshot", file, "--scene", scene, "--level", "12", "--window",
                                     "320x240", "--data-dir", data.string()});
            ASSERT_EQ(r.status, 0) << scene << "\n" << r.err;
            EXPECT_GT(fs::file_size(file), 0u) << scene;
            EXPECT_EQ(storedLevel(data), before) << scene;
        }
        const RunResult events = run({"events", "--data-dir", data.string()});
        EXPECT_EQ(events.out.find("_success"), std::string::npos) << events.out;
        EXPECT_EQ(events.out.find("_fail"), std::string::npos) << events.out;
    }
}

TEST_F(ScreenshotScenes, ADayIsOnlyForAPicture) {
    const RunResult r = run({"--headless", "--frames", "1", "--level", "3", "--data-dir", dataDir()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
}

// The inspector's picture acts through the panel's keys as a publisher would: the unit chosen
// with Down, 1 arms a no fill of its next load and L loads it.
TEST_F(ScreenshotScenes, TheInspectorPictureActsThroughThePanelsKeys) {
    const std::string file = (m_dir / "mediation-panel.png").string();
    const std::string log = (m_dir / "ghost.log").string();
    const RunResult r = run({"--screenshot", file, "--scene", "Inspector", "--window", "640x360",
                             "--data-dir", dataDir(), "--log", log});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::file_size(file), 0u);
    const std::string lines = readWhole(log);
    for (const char* line : {"TARNMSG AdvertDebugger fail the next load of topon unit b62b1f12c7a9e4: nofill",
                             "TARNMSG AdvertDebugger load levelend_it #1 TopOn b62b1f12c7a9e4",
                             "ID b62b1f12c7a9e4 source TopOn baseOnError No fill"})
        EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
}

} // namespace

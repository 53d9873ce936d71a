#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sqlite3.h>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "testing/HeadlessEngine.h"

namespace {

namespace fs = std::filesystem;
using ghost::PreferenceStore;
using ghost::testing::HeadlessEngine;

/// Runs body in a child process to which file permissions apply, also when the tests run as
/// root; the result is body's return value (77: the child could not give up root).
int inChildWithoutRoot(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<fs::path> movedAside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0) out.push_back(e.path());
    return out;
}

TEST(PreferenceStore, ValuesByKeyWithDefaultsAndTypes) {
    HeadlessEngine h;
    PreferenceStore& p = h.engine().preferences();
    EXPECT_FALSE(p.hasKey("Level"));
    EXPECT_EQ(p.getInt("Level", -1), -1);
    EXPECT_EQ(p.getString("gbconfig"), std::nullopt);
    p.setInt("Level", 4);
    p.setString("gbconfig", "{}");
    EXPECT_EQ(p.getInt("Level", -1), 4);
    EXPECT_EQ(p.getString("gbconfig", "x"), "{}");
    // A key holds one kind of value; reading the other kind is the default.
    EXPECT_EQ(p.getString("Level"), std::nullopt);
    EXPECT_EQ(p.getInt("gbconfig", 7), 7);
    p.setString("Level", "five");
    EXPECT_EQ(p.getInt("Level", -1), -1);
    p.deleteKey("Level");
    EXPECT_FALSE(p.hasKey("Level"));
    p.setString("empty", "");
    EXPECT_EQ(p.getString("empty"), std::string());
}

TEST(PreferenceStore, FrameChangesReachTheDiskAtTheEndOfTheFrame) {
    HeadlessEngine h;
    PreferenceStore& p = h.engine().preferences();
    p.setInt("COINS", 30);
    p.setString("CurrentChar", "Boo");
    p.setInt("gone", 1);
    p.deleteKey("gone");
    EXPECT_EQ(p.pendingChanges(), 3u);
    {
        PreferenceStore other(p.file());
        EXPECT_FALSE(other.hasKey("COINS"));
    }
    h.step();
    EXPECT_EQ(p.pendingChanges(), 0u);
    PreferenceStore other(p.file());
    EXPECT_EQ(other.getInt("COINS", 0), 30);
    EXPECT_EQ(other.getString("CurrentChar", ""), "Boo");
    EXPECT_FALSE(other.hasKey("gone"));
}

TEST(PreferenceStore, DeleteAllIsWrittenToo) {
    HeadlessEngine h;
    PreferenceStore& p = h.engine().preferences();
    p.setInt("a", 1);
    p.flush();
    p.deleteAll();
    p.setInt("b", 2);
    p.flush();
    PreferenceStore other(p.file());
    EXPECT_FALSE(other.hasKey("a"));
    EXPECT_EQ(other.getInt("b", 0), 2);
}

TEST(PreferenceStore, FlushedAndFrameWrittenValuesSurviveKillNine) {
    HeadlessEngine h;
    const fs::path file = h.dataDir() / "killed" / "prefs.db";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only the store and a kill: nothing that could deadlock after fork.
        PreferenceStore store(file);
        store.setInt("COINS", 120);
        store.setString("CurrentChar", "Pumpkin");
        store.flush();
        store.setInt("frameWritten", 2);
        store.endFrame();
        store.setInt("unflushed", 1);
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt("COINS", 0), 120);
    EXPECT_EQ(reopened.getString("CurrentChar", ""), "Pumpkin");
    EXPECT_EQ(reopened.getInt("frameWritten", 0), 2);
    EXPECT_FALSE(reopened.hasKey("unflushed"));
    EXPECT_EQ(h.log().count("preferences: "), 0u);
}

TEST(PreferenceStore, CorruptFileIsMovedAsideAndAFreshStoreWorks) {
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
    };
    const std::array<Case, 3> cases{{
        {"garbage bytes",
         [](const fs::path& f) {
             std::ofstream(f, std::ios::binary) << std::string(4096, '\x5a') << "not sqlite";
         }},
        {"truncated header",
         [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "SQLite format 3"; }},
        {"directory", [](const fs::path& f) { fs::create_directories(f / "inside"); }},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessEngine h;
        const fs::path dir = h.dataDir() / "store";
        fs::create_directories(dir);
        const fs::path file = dir / "prefs.db";
        c.make(file);
        {
            PreferenceStore store(file);
            EXPECT_EQ(h.log().count("preferences: "), 1u);
            EXPECT_EQ(h.log().entries().front().severity, ghost::Severity::Error);
            EXPECT_FALSE(store.hasKey("anything"));
            store.setInt("COINS", 5);
            store.flush();
        }
        EXPECT_EQ(movedAside(dir).size(), 1u);
        PreferenceStore again(file);
        EXPECT_EQ(again.getInt("COINS", 0), 5);
        EXPECT_EQ(h.log().count("preferences: "), 1u);
    }
}

TEST(PreferenceStore, StoreLockedByAnotherProgramIsLeftAlone) {
    HeadlessEngine h;
    const fs::path file = h.dataDir() / "locked" / "prefs.db";
    fs::create_directories(file.parent_path());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value);"
                           "INSERT INTO prefs VALUES ('COINS', 40);"
                           "BEGIN EXCLUSIVE;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        PreferenceStore store(file); // waits out its busy time-out, then gives up on the file
        EXPECT_EQ(h.log().count("left as it is"), 1u);
        store.setInt("COINS", 1);
        store.flush();
    }
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(movedAside(file.parent_path()).empty());
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt("COINS", 0), 40);
}

TEST(PreferenceStore, UnusableFolderKeepsValuesForTheRun) {
    HeadlessEngine h;
    const fs::path blocker = h.dataDir() / "blocker";
    std::ofstream(blocker) << "a file where a folder should be";
    PreferenceStore store(blocker / "prefs.db");
    store.setString("k", "v");
    store.flush();
    EXPECT_EQ(store.getString("k", ""), "v");
    EXPECT_GE(h.log().count("preferences: "), 1u);
}

TEST(PreferenceStore, AFailedWriteNamesItsReasonOnce) {
    HeadlessEngine h;
    PreferenceStore& p = h.engine().preferences();
    p.setInt("COINS", 10);
    h.step();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(p.file().c_str(), &other), SQLITE_OK);
    // Refuses every write from now on, the way a failing disk does halfway through a transaction.
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TRIGGER refuse BEFORE INSERT ON prefs "
                           "BEGIN SELECT RAISE(ABORT, 'the disk refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    for (int coins = 20; coins <= 40; coins += 10) {
        p.setInt("COINS", coins);
        h.step();
    }
    const auto lines = h.log().linesContaining("could not be written");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("the disk refused"), std::string::npos) << lines[0];
    EXPECT_EQ(p.getInt("COINS", 0), 40);
}

/// How the store was made unwritable: the file itself, or the folder it lies in.
struct Unwritable {
    const char* name;
    fs::perms file;
    fs::perms folder;
};

void PrintTo(const Unwritable& row, std::ostream* out) {
    *out << row.name;
}

class ReadOnlyStore : public ::testing::TestWithParam<Unwritable> {};

TEST_P(ReadOnlyStore, StoredProgressIsReadAndOneLineSaysItWillNotBeKept) {
    HeadlessEngine h;
    const fs::path dir = h.dataDir() / "readonly";
    const fs::path file = dir / "prefs.db";
    {
        PreferenceStore store(file);
        store.setInt("Level", 4);
        store.setString("CurrentChar", "Boo");
    }
    using fs::perms;
    fs::permissions(h.dataDir(), perms::owner_all | perms::group_read | perms::group_exec |
                                     perms::others_read | perms::others_exec);
    fs::permissions(file, GetParam().file);
    fs::permissions(dir, GetParam().folder);
    const int result = inChildWithoutRoot([&] {
        {
            PreferenceStore store(file);
            if (store.getInt("Level", 0) != 4 || store.getString("CurrentChar", "") != "Boo") return 1;
            store.setInt("Level", 5);
            store.endFrame();
            store.endFrame();
            store.flush();
            if (store.getInt("Level", 0) != 5) return 2;
        }
        if (h.log().count("preferences: ") != 1) return 3;
        if (!h.log().contains("will not be kept")) return 4;
        if (h.log().contains("not an error")) return 5;
        PreferenceStore again(file);
        return again.getInt("Level", 0) == 4 ? 0 : 6;
    });
    fs::permissions(dir, perms::owner_all);
    if (result == 77) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(movedAside(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    PreferenceStore, ReadOnlyStore,
    ::testing::Values(
        Unwritable{"File", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                   fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                       fs::perms::others_read | fs::perms::others_exec | fs::perms::others_write},
        Unwritable{"Folder", fs::perms::all,
                   fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec}),
    [](const ::testing::TestParamInfo<Unwritable>& row) { return std::string(row.param.name); });

} // namespace

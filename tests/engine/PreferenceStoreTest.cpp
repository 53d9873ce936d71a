/*
 * Checks that preferences held in memory reach their SQLite file and survive kills, damage,
 * replacement, locks and missing permissions. Values set on a store wait in memory until a flush,
 * the end of a frame or the closing of the store writes them. To see what is really on disk, the
 * tests open a second PreferenceStore on the same file, often after the first one has gone out of
 * scope. They also count the lines logged under "preferences: ", because a problem is meant to be
 * told once and not again on every later write.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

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
        // The group must go first: once the user ID is given up, the process may no longer change
        // its group. The child leaves by _exit, which runs no destructors or exit handlers, so the
        // engine and the test runner it copied from the parent are not shut down a second time.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Lists the stores kept under "prefs.db.<label>-...". SQLite's side files are left out because
// they may be moved along with the store, and one rescued store must count as one entry.
std::vector<fs::path> movedAside(const fs::path& dir, const std::string& label = "corrupt") {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const bool sideFile = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        if (name.rfind("prefs.db." + label + "-", 0) == 0 && !sideFile) out.push_back(e.path());
    }
    return out;
}

/// Fills the page of the key index with bytes no page has, leaving the table's pages sound;
/// another connection's write first makes an open store read its pages from the disk again.
void damageKeyIndex(const fs::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db, "SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'prefs'", -1,
                  &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const int page = sqlite3_column_int(stmt, 0);
    // Ends the read this connection still has open, which would otherwise stand in the way of the
    // checkpoint below.
    sqlite3_finalize(stmt);
    // The checkpoint copies all pages from the write-ahead log into the main file and empties the
    // log. Without it a newer copy of the index page could be read from the log, and the garbage
    // in the main file would go unnoticed.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS other (x); PRAGMA wal_checkpoint(TRUNCATE);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Opened for reading and writing, so the existing content stays; with output alone the file
    // would be cut to nothing.
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite counts pages from 1, so page 3, for example, starts at byte 8192. This holds for a
    // page size of 4096.
    bytes.seekp(static_cast<std::streamoff>(page - 1) * 4096);
    const std::string garbage(4096, '\xFF');
    bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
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
    // Setting a string on a key that held a number replaces the value together with its kind, so
    // the number is gone afterwards.
    p.setString("Level", "five");
    EXPECT_EQ(p.getInt("Level", -1), -1);
    p.deleteKey("Level");
    EXPECT_FALSE(p.hasKey("Level"));
    // An empty string is a stored value and must not be read back as a missing key.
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
    // Four calls but three changes: setting and then deleting "gone" counts as one, since changes
    // are counted by key.
    EXPECT_EQ(p.pendingChanges(), 3u);
    {
        // A store of its own on the same file sees only what has been written, not what p still
        // holds in memory.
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
    // Brings "a" to the disk first; otherwise deleteAll would only drop a waiting change and
    // nothing stored would have to be removed. Then "b", set after the deletion, must not be swept
    // away with it.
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
    // The folder "killed" does not exist yet, so the store has to make it. The child gets a file
    // apart from the one of the engine, whose store was copied by the fork.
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
        // Neither flush nor endFrame follows, and SIGKILL lets no destructor run, so this value
        // has no way to the disk and must be missing later.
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
        // A plain function pointer, so the lambdas in the table cannot capture anything; the path
        // is all they get.
        void (*make)(const fs::path&);
    };
    // The second file holds only the first 15 bytes of SQLite's 100-byte header. The directory is
    // not empty, so an ordinary remove of the path would fail.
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
            // Looks at the first entry of the whole log, so it also demands that nothing was
            // logged before the store found the damage.
            EXPECT_EQ(h.log().entries().front().severity, ghost::Severity::Error);
            EXPECT_FALSE(store.hasKey("anything"));
            store.setInt("COINS", 5);
            store.flush();
        }
        EXPECT_EQ(movedAside(dir).size(), 1u);
        PreferenceStore again(file);
        EXPECT_EQ(again.getInt("COINS", 0), 5);
        // Still one line: the fresh file has to open without complaint.
        EXPECT_EQ(h.log().count("preferences: "), 1u);
    }
}

TEST(PreferenceStore, DamageFoundAtTheOpenOrByAWriteKeepsWhatTheRunHoldsInAFreshStore) {
    for (const bool whileRunning : {false, true}) {
        SCOPED_TRACE(whileRunning ? "found by a write" : "found at the open");
        HeadlessEngine h;
        const fs::path dir = h.dataDir() / "store";
        const fs::path file = dir / "prefs.db";
        {
            // No flush is needed here, as the store writes what is waiting when it is destroyed.
            PreferenceStore store(file);
            store.setInt("Level", 300);
            store.setInt("COINS", 6000);
        }
        // The optional lets the same test open the store before or after the damage is done, and
        // close it at a chosen point by reset().
        std::optional<PreferenceStore> store;
        if (whileRunning) store.emplace(file);
        damageKeyIndex(file);
        if (!whileRunning) store.emplace(file);
        // Level was last set by the earlier store and is never set again, so finding 300 in the
        // fresh file proves that the untouched values are carried over, not just the changed one.
        EXPECT_EQ(store->getInt("Level", 0), 300);
        store->setInt("COINS", 6010);
        store->endFrame();
        store->flush();
        store.reset();
        EXPECT_EQ(h.log().count("preferences: "), 1u);
        EXPECT_EQ(h.log().count("is damaged"), 1u);
        EXPECT_EQ(movedAside(dir).size(), 1u);
        PreferenceStore again(file);
        EXPECT_EQ(again.getInt("Level", 0), 300);
        EXPECT_EQ(again.getInt("COINS", 0), 6010);
        again.setInt("COINS", 6020);
        again.flush();
        EXPECT_EQ(h.log().count("preferences: "), 1u) << "the fresh store takes writes";
    }
}

/// What another program does to prefs.db while a run has it open.
struct Change {
    const char* name;
    void (*make)(const fs::path&);
    const char* aside; ///< the label of the name the changed file is kept under; none: nothing is left
};

TEST(PreferenceStore, AFileDeletedOrReplacedUnderTheRunGetsWhatTheRunHoldsAtTheNextFlush) {
    // A deleted file stays usable on Unix for whoever has it open, so writes would seem to work
    // and yet be lost. The overwritten and truncated files keep their identity and change only in
    // content, while the rename puts a different file under the same name.
    const std::array<Change, 4> changes{{
        {"deleted",
         [](const fs::path& f) {
             for (const char* suffix : {"", "-wal", "-shm"})
                 fs::remove(f.string() + suffix);
         },
         nullptr},
        {"replaced by an older copy",
         [](const fs::path& f) {
             const fs::path older = f.parent_path() / "older.db";
             {
                 // Closed before the rename, so that its value is in older.db itself and not in a
                 // log left behind under the old name.
                 PreferenceStore copy(older);
                 copy.setInt("Level", 1);
             }
             fs::rename(older, f);
         },
         "replaced"},
        {"truncated", [](const fs::path& f) { fs::resize_file(f, 0); }, "replaced"},
        {"overwritten",
         [](const fs::path& f) {
             std::fstream bytes(f, std::ios::in | std::ios::out | std::ios::binary);
             const std::string garbage(8192, '\x5A');
             bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
         },
         "replaced"},
    }};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        HeadlessEngine h;
        const fs::path dir = h.dataDir() / "store";
        const fs::path file = dir / "prefs.db";
        {
            PreferenceStore store(file);
            store.setInt("Level", 300);
            store.setInt("COINS", 6000);
            store.flush();
            change.make(file);
            store.setInt("COINS", 6010);
            // The changed file is met by the first write after it; the flush and the closing that
            // follow must add neither a second log line nor a second file set aside.
            store.endFrame();
            store.flush();
            // Left for the destructor, to show that the fresh store goes on taking writes: Level
            // must end as 301, not 300.
            store.setInt("Level", 301);
        }
        EXPECT_EQ(h.log().count("preferences: "), 1u);
        EXPECT_EQ(h.log().count("is written to a fresh store"), 1u);
        if (change.aside) {
            EXPECT_EQ(movedAside(dir, change.aside).size(), 1u);
        }
        PreferenceStore again(file);
        EXPECT_EQ(again.getInt("Level", 0), 301);
        EXPECT_EQ(again.getInt("COINS", 0), 6010);
        EXPECT_EQ(h.log().count("preferences: "), 1u);
    }
}

TEST(PreferenceStore, AnEmptyStoreFileSaysThatTheProgressIsGone) {
    HeadlessEngine h;
    const fs::path file = h.dataDir() / "emptied" / "prefs.db";
    fs::create_directories(file.parent_path());
    // SQLite takes a file of zero bytes for a valid empty database and reports no error, so the
    // store has to notice this case by itself.
    std::ofstream(file).close();
    PreferenceStore store(file);
    const auto lines = h.log().linesContaining("preferences: ");
    ASSERT_EQ(lines.size(), 1u) << lines.back();
    EXPECT_NE(lines[0].find("is empty"), std::string::npos) << lines[0];
    store.setInt("Level", 2);
    store.flush();
    EXPECT_EQ(PreferenceStore(file).getInt("Level", 0), 2);
}

TEST(PreferenceStore, TheWriteAheadLogStaysSmallOverALongRun) {
    HeadlessEngine h;
    PreferenceStore& p = h.engine().preferences();
    const fs::path wal = p.file().string() + "-wal";
    uintmax_t largest = 0;
    for (int frame = 0; frame < 1500; ++frame) {
        // The letter changes with every frame, so there is always something new to write. About
        // 3000 bytes a frame make some 4.5 MB over the run, far above the limit if the log were
        // never started over.
        p.setString("gbconfig", std::string(3000, static_cast<char>('a' + frame % 26)));
        p.setInt("Level", frame);
        h.step();
        std::error_code ec;
        // With an error code file_size does not throw but returns the largest possible number, so
        // a log that cannot be measured fails the limit below. That limit is 786432 bytes, about
        // 190 pages of 4096.
        largest = std::max(largest, fs::file_size(wal, ec));
    }
    EXPECT_LE(largest, 768u * 1024) << "a store of a few pages keeps a log of at most a few hundred";
    EXPECT_EQ(PreferenceStore(p.file()).getInt("Level", 0), 1499);
}

TEST(PreferenceStore, StoreLockedByAnotherProgramIsLeftAlone) {
    HeadlessEngine h;
    const fs::path file = h.dataDir() / "locked" / "prefs.db";
    fs::create_directories(file.parent_path());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // Builds the table by hand, with the columns the store uses, and then keeps an exclusive
    // transaction open, so that another connection can neither read nor write.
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
    // The lock is released only after the store is gone, so its closing write meets the lock as
    // well. The 1 must not get through, and the 40 must still be there.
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
    // The parent of this path is an ordinary file, so no folder can be made there, even by root,
    // whom permissions would not stop.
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
    // Three frames fail in a row, with 20, 30 and 40; the reason is logged for the first, and the
    // newest value stays readable in memory.
    for (int coins = 20; coins <= 40; coins += 10) {
        p.setInt("COINS", coins);
        h.step();
    }
    const auto lines = h.log().linesContaining("could not be written");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("the disk refused"), std::string::npos) << lines[0];
    EXPECT_EQ(p.getInt("COINS", 0), 40);

    // Once the disk takes writes again, what waited is written.
    ASSERT_EQ(sqlite3_open(p.file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Nothing is set before this step, so the 40 can reach the disk only if the failed change was
    // kept waiting.
    h.step();
    EXPECT_EQ(p.pendingChanges(), 0u);
    EXPECT_EQ(PreferenceStore(p.file()).getInt("COINS", 0), 40);
}

/// How the store was made unwritable: the file itself, or the folder it lies in.
struct Unwritable {
    const char* name;
    fs::perms file;
    fs::perms folder;
};

// Gtest finds this function through the namespace of the type and uses it to name the row in
// messages; without it the row would be printed as raw bytes.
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
    // Lets other users pass through the data folder. After giving up root, the child would
    // otherwise fail on the way to the store and not on the permission under test.
    fs::permissions(h.dataDir(), perms::owner_all | perms::group_read | perms::group_exec |
                                     perms::others_read | perms::others_exec);
    fs::permissions(file, GetParam().file);
    fs::permissions(dir, GetParam().folder);
    // Expectations that fail in a child process do not reach the parent's results, so each step
    // has its own return code, from 1 to 6, that tells which one went wrong.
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
        // "not an error" is SQLite's text for a success code; finding it would mean that the line
        // gives a reason fetched from the wrong place.
        if (h.log().contains("not an error")) return 5;
        PreferenceStore again(file);
        return again.getInt("Level", 0) == 4 ? 0 : 6;
    });
    // Gives the folder back its rights before the test can leave by the skip, so that its content
    // can be listed and removed.
    fs::permissions(dir, perms::owner_all);
    if (result == 77) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(movedAside(dir).empty());
}

// In the first row the folder is open to all and only the file refuses writes. In the second the
// file is writable, but SQLite cannot create its side files next to it. The names become part of
// the test names, so they may hold only letters, digits and underscores.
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

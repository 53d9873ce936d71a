/*
 * Exercises the event store on real files in temporary folders: what survives a close and reopen,
 * what happens to a damaged or swapped file, how large the log and the table may grow, and what a
 * read-only opening leaves alone. Most tests close one store in an inner block and open another on
 * the same path, so the later checks see what reached the disk. The engine's captured log shows
 * how many lines the store wrote while doing so.
 */
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/bridge/EventStore.h"
#include "tests/sdk/CoreTestSupport.h"

using Tarn::bridge::EventStore;

TEST(EventStoreFile, KeepsEventsAcrossOpeningsAndGivesTheNewestOldestFirst) {
    coretest::CoreEngine core;
    coretest::TempDir dir;
    // The "nested" folder does not exist yet, so the store has to create it.
    const auto file = dir.path() / "nested" / "events.db";
    {
        EventStore store(file);
        ASSERT_TRUE(store.isOpen());
        // The quote here and the SQL text in the third event must come back unchanged, which shows
        // that values are stored as data and never become part of a statement.
        EXPECT_TRUE(store.append("t1", "umeng", "a", "p'1"));
        EXPECT_TRUE(store.append("t2", std::nullopt, std::nullopt, std::nullopt));
        EXPECT_TRUE(store.append("t3", "umeng", "c'); DROP TABLE events; --", "p3"));
    }
    EventStore store(file);
    // Picks the last two rows, t2 and t3, but hands them back in the order they were stored.
    const auto newest = store.newest(2);
    ASSERT_EQ(newest.size(), 2u);
    // The three null columns print as empty text and only their separators remain, hence "t2" and
    // three spaces.
    EXPECT_EQ(EventStore::formatLine(newest[0]), "t2   ");
    EXPECT_EQ(newest[1].name, "c'); DROP TABLE events; --");
    EXPECT_EQ(store.newest(100).size(), 3u);
    EXPECT_EQ(store.newest(100).front().params, "p'1");
    EXPECT_TRUE(store.newest(0).empty());
}

/// Ways an events.db is found broken: at the open, or only when a page is written.
struct Damage {
    const char* name;
    void (*make)(const std::filesystem::path&);
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const Damage& row, std::ostream* out) {
    *out << row.name;
}

class DamagedEventStore : public ::testing::TestWithParam<Damage> {};

// Matches on the prefix alone, whatever follows it, and takes folders as well as files, since one
// kind of damage is a folder named events.db.
std::vector<std::filesystem::path> movedAside(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("events.db.corrupt-", 0) == 0) out.push_back(e.path());
    return out;
}

TEST_P(DamagedEventStore, IsMovedAsideWithOneLineAndAFreshStoreKeepsTheEvents) {
    coretest::CoreEngine core;
    coretest::TempDir dir;
    const auto file = dir.path() / "events.db";
    GetParam().make(file);
    {
        EventStore store(file);
        // Must succeed even where the damage shows only at a write: the repair happens inside the
        // call and the event being stored is not lost.
        EXPECT_TRUE(store.append("t1", "umeng", "after", "p"));
        EXPECT_TRUE(store.append("t2", "umeng", "later", "p"));
    }
    // The first count takes in every line naming the store, the second only the repair line. Both
    // being one means that nothing else was written.
    EXPECT_EQ(core.log().count("EventStore"), 1u);
    EXPECT_EQ(core.log().count("moved aside"), 1u);
    ASSERT_EQ(movedAside(dir.path()).size(), 1u);

    EventStore next(file);
    // Exactly the two events stored after the damage. The 50 rows of the MalformedTable case do
    // not come back.
    ASSERT_EQ(next.newest(10).size(), 2u);
    EXPECT_EQ(next.newest(10).front().name, "after");
    EXPECT_EQ(core.log().count("EventStore"), 1u) << "the next run finds a sound store";
}

INSTANTIATE_TEST_SUITE_P(
    EventStoreFile, DamagedEventStore,
    ::testing::Values(
        Damage{"NotADatabase",
               [](const std::filesystem::path& f) {
                   // The temporary stream closes at the end of this statement, so the bytes are in
                   // the file before a store opens it.
                   std::ofstream(f, std::ios::binary) << "this is not a database, and it was someone's data";
               }},
        Damage{"Folder",
               [](const std::filesystem::path& f) { std::filesystem::create_directories(f / "x"); }},
        Damage{"MalformedTable",
               [](const std::filesystem::path& f) {
                   {
                       // The inner block closes this store before the bytes are overwritten;
                       // SQLite then folds the write-ahead log into the main file, so the damage
                       // is not repaired from the log. The rows hold 50 x 200 = 10,000 bytes of
                       // params, enough to spread over several pages.
                       EventStore store(f);
                       for (int i = 0; i < 50; ++i)
                           store.append("t", "umeng", "event" + std::to_string(i), std::string(200, 'p'));
                   }
                   // The header and the schema stay sound; the events table's pages do not.
                   std::fstream bytes(f, std::ios::in | std::ios::out | std::ios::binary);
                   // Opening for both reading and writing keeps the rest of the file. Bytes 4096
                   // to 12287 are overwritten, which with SQLite's default 4096-byte pages are the
                   // second and third pages.
                   bytes.seekp(4096);
                   const std::string garbage(8192, '\xA5');
                   bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
               }}),
    [](const ::testing::TestParamInfo<Damage>& row) { return std::string(row.param.name); });

TEST(EventStoreFile, AFileDeletedOrReplacedUnderTheRunIsStoredAfreshWithOneLine) {
    struct Change {
        const char* name;
        void (*make)(const std::filesystem::path&);
        bool eventsReadable; ///< the run's connection still reads the old events
    };
    const std::array<Change, 3> changes{{
        {"deleted",
         [](const std::filesystem::path& f) {
             // The side files go too, or a new database at this path would meet a stale log. The
             // open connection still holds the unlinked files, so it can read the old events.
             for (const char* suffix : {"", "-wal", "-shm"})
                 std::filesystem::remove(f.string() + suffix);
         },
         true},
        {"replaced",
         [](const std::filesystem::path& f) {
             const auto other = f.parent_path() / "other.db";
             // The temporary store closes at the end of this statement, so other.db is complete
             // before it is renamed over the file in use.
             EventStore(other).append("t0", "umeng", "restored", std::nullopt);
             std::filesystem::rename(other, f);
         },
         true},
        {"truncated", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 0); }, false},
    }};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        coretest::CoreEngine core;
        coretest::TempDir dir;
        const auto file = dir.path() / "events.db";
        {
            EventStore store(file);
            for (int i = 0; i < 30; ++i)
                ASSERT_TRUE(store.append("t", "umeng", "before" + std::to_string(i), std::string(100, 'p')));
            change.make(file);
            for (int i = 0; i < 5; ++i)
                EXPECT_TRUE(store.append("t", "umeng", "after" + std::to_string(i), std::nullopt));
        }
        EXPECT_EQ(core.log().count("EventStore"), 1u);
        EXPECT_EQ(core.log().count("fresh store"), 1u);
        EventStore next(file);
        const auto events = next.newest(100);
        ASSERT_GE(events.size(), 5u);
        EXPECT_EQ(events.back().name, "after4");
        if (change.eventsReadable) {
            // 30 events from before the change plus 5 after it. The "restored" row of the
            // replacing file is not among them, or there would be 36.
            ASSERT_EQ(events.size(), 35u);
            EXPECT_EQ(events.front().name, "before0");
        }
        EXPECT_EQ(core.log().count("EventStore"), 1u);
    }
}

TEST(EventStoreFile, TheWriteAheadLogStaysSmallOverALongRun) {
    coretest::CoreEngine core;
    coretest::TempDir dir;
    const auto file = dir.path() / "events.db";
    EventStore store(file);
    uintmax_t largest = 0;
    for (int i = 0; i < 3000; ++i) {
        store.append("2026-01-01 12:00:00", "umeng", "level" + std::to_string(i), std::string(300, 'p'));
        std::error_code ec;
        // The peak is taken after each append because the log can shrink again. If the log file
        // were missing, file_size would return the largest uintmax_t and the limit check would
        // fail rather than pass unnoticed.
        largest = std::max(largest, std::filesystem::file_size(file.string() + "-wal", ec));
    }
    // 3000 events carry 900,000 bytes of params alone, more than the 786,432 allowed here, so the
    // log has to be emptied into the database during the run.
    EXPECT_LE(largest, 768u * 1024);
    EXPECT_EQ(store.newest(1).front().name, "level2999");
}

TEST(EventStoreFile, KeepsOnlyTheNewestEventsAtOpenAndDuringARun) {
    coretest::CoreEngine core;
    coretest::TempDir dir;
    const auto file = dir.path() / "events.db";
    {
        EventStore store(file, 1000);
        for (int i = 0; i < 12; ++i)
            store.append("t", "umeng", "e" + std::to_string(i), std::nullopt);
    }
    {
        // Opening with a limit of 5 prunes the 12 stored rows at once, leaving e7 to e11.
        EventStore store(file, 5);
        const auto kept = store.newest(100);
        ASSERT_EQ(kept.size(), 5u);
        EXPECT_EQ(kept.front().name, "e7");
        EXPECT_EQ(kept.back().name, "e11");
        // After exactly PRUNE_EVERY appends a prune has just taken place. One more row after it
        // would make the count 6.
        for (uint64_t i = 0; i < EventStore::PRUNE_EVERY; ++i)
            store.append("t", "umeng", "run", std::nullopt);
        EXPECT_EQ(store.newest(10 * EventStore::PRUNE_EVERY).size(), 5u);
    }
    EXPECT_EQ(core.log().count("EventStore"), 0u);
}

TEST(EventStoreFile, AReaderNeitherRepairsNorPrunesNorCreates) {
    coretest::CoreEngine core;
    coretest::TempDir dir;
    {
        // The limit of 1 is passed on purpose: an opening that pruned would leave a single row in
        // the last part of this test, where three are expected.
        EventStore reader(dir.path() / "absent.db", 1, EventStore::Access::Read);
        EXPECT_FALSE(reader.isOpen());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "absent.db"));

    dir.write("events.db", "not a database");
    {
        EventStore reader(dir.path() / "events.db", 1, EventStore::Access::Read);
        EXPECT_FALSE(reader.isOpen());
    }
    EXPECT_EQ(ghost::readTextFile(dir.path() / "events.db"), "not a database");
    EXPECT_TRUE(movedAside(dir.path()).empty());

    const auto file = dir.path() / "sound.db";
    {
        EventStore store(file);
        for (int i = 0; i < 3; ++i)
            store.append("t", "umeng", "e", std::nullopt);
    }
    EventStore reader(file, 1, EventStore::Access::Read);
    EXPECT_EQ(reader.newest(10).size(), 3u);
    EXPECT_FALSE(reader.append("t", "umeng", "e", std::nullopt));
}

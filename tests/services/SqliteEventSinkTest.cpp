/*
 * Writes event batches through SqliteEventSink to a real file and checks what is stored, what is
 * counted as a duplicate and what is said when the file can't be used. Batches get predictable
 * ids, so writing the same batch again, even through another sink, must add no rows.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "testing/TempDir.h"
#include "tests/services/CollectorSupport.h"

namespace ghost::servicestest {
namespace {

using services::collector::EventBatch;
using services::collector::SqliteEventSink;
using services::collector::WriteCounts;

// Ids depend only on the install number and a sequence from 1, so two calls with the same install
// overlap: eventsOf(1, 3) always yields the same three event ids.
EventBatch eventsOf(int install, int count) {
    EventBatch batch;
    for (int i = 1; i <= count; ++i) {
        services::store::EventRecord e;
        e.installId = installId(install);
        e.seq = static_cast<uint64_t>(i);
        e.eventId = e.installId + "-" + std::to_string(i);
        e.name = "level";
        batch.push_back(e);
    }
    return batch;
}

TEST(SqliteEventSinkTest, FileIsInWalModeAndKeepsEventsAcrossOpensAndWriters) {
    testing::TempDir dir;
    const auto file = dir.path() / "analytics.db";
    std::string error;
    const EventBatch a = eventsOf(1, 3);
    const EventBatch b = eventsOf(2, 2);
    std::vector<WriteCounts> counts;
    {
        // Both sinks are open on one file at the same time, as two writers would be. The scope
        // closes them before the file is opened again and its header read.
        SqliteEventSink first(file);
        SqliteEventSink second(file);
        ASSERT_TRUE(first.open(error)) << error;
        ASSERT_TRUE(second.open(error)) << error;
        ASSERT_TRUE(first.write({&a}, counts, error)) << error;
        // Counts follow the order of the batches and are replaced on each write, so index 0 is now
        // b with 2 new events and index 1 is a, whose 3 events the first sink already stored. That
        // leaves 3 + 2 = 5 rows.
        ASSERT_TRUE(second.write({&b, &a}, counts, error)) << error;
        EXPECT_EQ(counts[0].accepted, 2u);
        EXPECT_EQ(counts[1].duplicates, 3u);
    }
    SqliteEventSink reopened(file);
    ASSERT_TRUE(reopened.open(error)) << error;
    EXPECT_EQ(sqliteCount(file), 5);
    // The header's read and write versions are 2 in a file that stays in WAL mode.
    std::ifstream in(file, std::ios::binary);
    std::string header(20, '\0');
    in.read(header.data(), 20);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}

TEST(SqliteEventSinkTest, UnusableFileIsRefusedWithItsReason) {
    testing::TempDir dir;
    dir.write("not-a-database", std::string(4096, 'x'));
    // Two different failures: a parent folder that doesn't exist, and an existing file whose
    // content is no SQLite database. Both must be refused by open itself, with the path in the
    // message.
    const std::array<std::filesystem::path, 2> files = {dir.path() / "missing" / "analytics.db",
                                                        dir.path() / "not-a-database"};
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        SqliteEventSink sink(file);
        std::string error;
        EXPECT_FALSE(sink.open(error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    }
}

} // namespace
} // namespace ghost::servicestest

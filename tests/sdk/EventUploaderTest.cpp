/*
 * Follows a reported event from the local store to a collector: rows are read back from the store,
 * packed into a signed gzip batch and posted, then marked according to the answer. The uploader
 * tests call step() by hand on a manual clock, so backoff and idle times pass without waiting. The
 * other tests cover the pieces this path rests on, namely the retry delay, the batch builder, the
 * store's upload columns and the install id, and finally the whole path through the bridge.
 */
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/Clock.h"
#include "engine/DateTime.h"
#include "sdk/ConfigLogText.h"
#include "sdk/Consent.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNReport.h"
#include "sdk/TARNUtil.h"
#include "sdk/bridge/DesktopBridge.h"
#include "sdk/bridge/EventStore.h"
#include "sdk/bridge/EventUploader.h"
#include "sdk/bridge/InstallId.h"
#include "sdk/bridge/UploadBatch.h"
#include "tests/sdk/CollectorSupport.h"
#include "tests/sdk/CoreTestSupport.h"

using Tarn::bridge::DesktopBridge;
using Tarn::bridge::EventStore;
using Tarn::bridge::EventUploader;
using Tarn::bridge::InstallId;
using Tarn::bridge::UploadBatch;
using Outcome = EventUploader::Outcome;

namespace {

const std::string KEY = "wk_live_0123456789abcdef";
// 32 lowercase hex digits, the form an install id must have. An event's id is this text, a dash
// and the row's id in the store, as in "...abcdef-1".
const std::string INSTALL = "0123456789abcdef0123456789abcdef";

// Holds one store open as the game's writer while uploaders and readers open the same file beside
// it. The uploaders keep references to the clock and to `sent`, so they must not outlive the
// fixture; each test keeps its own as a local.
class UploaderTest : public ::testing::Test {
protected:
    UploaderTest() : file(core.headless().dataDir() / EventStore::FILE_NAME) {
        store = std::make_unique<EventStore>(file);
    }

    // Appends rows that can be told apart: row i of a call gets second i % 10 and a UTC time i
    // milliseconds past the base, all in run 3. The index restarts with each call while the
    // store's ids go on. A failed ASSERT_TRUE leaves only this helper, not the test that called
    // it.
    void record(int count, const std::string& params = "reporter,unity|ad-id,1") {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(store->append("2026-01-01 12:00:0" + std::to_string(i % 10), std::string("umeng"),
                                      std::string("level0_enter"), params,
                                      {1'767'268'800'000 + i, 3, "1.0.0"}));
    }

    // An empty service means the local collector, and an empty `allowed` puts no gate on uploads.
    // The transport passed in notes each request in `sent`, so a test can look at the bytes as
    // well as at what the collector received.
    std::unique_ptr<EventUploader> uploader(std::string service = {}, std::function<bool()> allowed = {}) {
        EventUploader::Options options;
        options.storeFile = file;
        options.service = service.empty() ? collector.url() : service;
        options.key = KEY;
        options.sender = {INSTALL, "com.moltrix.ghost", "1.0.0"};
        options.uploadsAllowed = std::move(allowed);
        return std::make_unique<EventUploader>(std::move(options),
                                               std::make_unique<uploadtest::SentBytes>(KEY, sent), &clock, 7);
    }

    // Reads through a separate connection, so the numbers are what has been committed to the file
    // and not what an open store or uploader believes.
    EventStore::UploadCounts counts() const {
        EventStore reader(file, EventStore::DEFAULT_KEEP, EventStore::Access::Read);
        return reader.uploadCounts();
    }

    // The order of these members matters: the file's path comes from the engine's data folder and
    // the store is opened on that path. In reverse, the store closes before the engine goes.
    coretest::CoreEngine core;
    std::filesystem::path file;
    std::unique_ptr<EventStore> store;
    ghost::ManualClock clock;
    uploadtest::Collector collector;
    std::vector<uploadtest::Sent> sent;
};

} // namespace

TEST(UploadBackoff, DoublesFromOneSecondToFiveMinutesWithJitter) {
    struct Case {
        int failures;
        double unit;
        double seconds;
    };
    // The rows fit a delay of 2^(failures - 1) seconds, held to 300, times 0.8 + 0.4 x unit, and
    // held to 300 again. Nine failures at unit 0.5 give 256 x 1.0 = 256; ten at nearly 1 would
    // give about 360 and are cut to 300.
    static constexpr std::array<Case, 8> CASES{{
        {1, 0.5, 1.0},
        {1, 0.0, 0.8},
        {1, 0.999999, 1.2},
        {2, 0.5, 2.0},
        {9, 0.5, 256.0},
        {10, 0.5, 300.0}, // 512 s capped
        {10, 0.999999, 300.0},
        {1000, 0.0, 240.0}, // the cap, jittered down, and no overflow
    }};
    for (const auto& c : CASES)
        EXPECT_NEAR(EventUploader::retryDelaySeconds(c.failures, c.unit), c.seconds, 1e-3)
            << c.failures << " failures, unit " << c.unit;
    // With no failure there is no wait at all, whatever the jitter.
    EXPECT_EQ(EventUploader::retryDelaySeconds(0, 0.5), 0.0);
}

TEST_F(UploaderTest, RowsAreMarkedSentOnlyAfterTheCollectorTookThemAndGoAgainWithTheSameIds) {
    record(3);
    // Only the first request is answered with 500. Requests past the end of the script succeed.
    collector.script({500});
    auto up = uploader();
    EXPECT_EQ(up->step(), Outcome::Retry);
    EXPECT_EQ(counts().waiting, 3) << "nothing is marked before a 2xx";
    EXPECT_EQ(counts().sent, 0);
    // The clock has not moved yet, so the time of the next attempt is the delay itself: 1 second
    // with jitter, from 0.8 to 1.2.
    EXPECT_GE(up->nextAttemptAt(), 0.8);
    EXPECT_LE(up->nextAttemptAt(), 1.2);
    EXPECT_EQ(up->step(), Outcome::NotDue);

    // Just past 1.2, the longest the first delay can be, so the retry is due whatever the jitter
    // was.
    clock.advance(1.3);
    EXPECT_EQ(up->step(), Outcome::Sent);
    const auto c = counts();
    EXPECT_EQ(c.sent, 3);
    EXPECT_EQ(c.waiting, 0);
    // The collector notes ids even from the request it failed, so the same three appear twice.
    // Stable ids let a receiver recognise a batch it has already seen.
    const std::vector<std::string> once = {INSTALL + "-1", INSTALL + "-2", INSTALL + "-3"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(collector.ids(), twice);
    EXPECT_EQ(up->step(), Outcome::Nothing) << "a sent row does not go again";
    // Two requests for four steps: NotDue and Nothing both return without contacting the
    // collector.
    EXPECT_EQ(collector.received().size(), 2u);
}

TEST_F(UploaderTest, ABatchIsSignedGzipJsonInTheCollectorsShape) {
    record(2);
    auto up = uploader();
    ASSERT_EQ(up->step(), Outcome::Sent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, collector.url() + "/v1/batch");
    EXPECT_TRUE(sent[0].signatureGood);
    // Empty when the sent body could not be unpacked, so this must hold before the body is parsed
    // below.
    ASSERT_TRUE(sent[0].json.has_value()) << "the body is a gzip stream";
    const auto received = collector.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].contentType, "application/json");
    EXPECT_EQ(received[0].contentEncoding, "gzip");
    EXPECT_TRUE(received[0].signed_);
    const auto body = nlohmann::json::parse(*sent[0].json);
    EXPECT_EQ(body["schema"], 1);
    EXPECT_EQ(body["install_id"], INSTALL);
    EXPECT_EQ(body["app"], "com.moltrix.ghost");
    EXPECT_EQ(body["version"], "1.0.0");
    ASSERT_EQ(body["events"].size(), 2u);
    // The second row, recorded with i = 1: its id ends in 2 because ids start at 1, and its UTC
    // time and its seconds are each one past the base.
    const auto& e = body["events"][1];
    EXPECT_EQ(e["id"], INSTALL + "-2");
    EXPECT_EQ(e["seq"], 2);
    EXPECT_EQ(e["run"], 3);
    EXPECT_EQ(e["utc_ms"], 1'767'268'800'001);
    EXPECT_EQ(e["local_time"], "2026-01-01 12:00:01");
    EXPECT_EQ(e["vendor"], "umeng");
    EXPECT_EQ(e["name"], "level0_enter");
    EXPECT_EQ(e["params"], "reporter,unity|ad-id,1");
}

TEST_F(UploaderTest, FailuresBackOffLongerEachTimeWithOneLineAndSuccessResetsIt) {
    record(1);
    // All three statuses ask for another try; the fourth request is past the script and succeeds.
    collector.script({503, 408, 429});
    auto up = uploader();
    // The delays before jitter. Each failure doubles the last, and the checks below allow 20
    // percent either way.
    const std::array<double, 3> bases = {1.0, 2.0, 4.0};
    for (size_t i = 0; i < bases.size(); ++i) {
        const double before = clock.monotonicSeconds();
        EXPECT_EQ(up->step(), Outcome::Retry);
        EXPECT_EQ(up->failuresInARow(), static_cast<int>(i) + 1);
        const double wait = up->nextAttemptAt() - before;
        EXPECT_GE(wait, 0.8 * bases[i]);
        EXPECT_LE(wait, 1.2 * bases[i]);
        // Moves the clock to the due time and no further, so the next step also shows that an
        // attempt is made as soon as its wait is over.
        clock.advance(wait);
    }
    EXPECT_EQ(counts().keptAside, 0) << "408 and 429 are retried, not refusals";
    EXPECT_EQ(up->step(), Outcome::Sent);
    EXPECT_EQ(up->failuresInARow(), 0);
    // Three failures in a row wrote one line between them.
    EXPECT_EQ(core.log().count("EventUploader could not send"), 1u);
}

TEST_F(UploaderTest, ACollectorThatIsNotThereIsRetriedAndNothingIsMarked) {
    record(1);
    // Nothing is expected to listen on port 1, so the request ends without any status. That has to
    // count as a failure to retry, not as a refusal.
    auto up = uploader("http://127.0.0.1:1");
    EXPECT_EQ(up->step(), Outcome::Retry);
    EXPECT_EQ(counts().waiting, 1);
}

TEST_F(UploaderTest, ARefusedBatchIsKeptAsideAndCountedWithOneLineAndNeverSentAgain) {
    // These statuses mean that the same bytes would be refused again, so the rows are set aside
    // instead of blocking those behind them.
    for (const int status : {400, 401, 413}) {
        SCOPED_TRACE(status);
        // The store is shared by all three rounds, so the rows already set aside are subtracted by
        // comparing with this count.
        const auto before = counts();
        record(2);
        collector.script({status});
        auto up = uploader();
        EXPECT_EQ(up->step(), Outcome::KeptAside);
        EXPECT_EQ(counts().keptAside, before.keptAside + 2);
        EXPECT_EQ(counts().waiting, 0);
        EXPECT_EQ(up->step(), Outcome::Nothing);
    }
    // One line for each refused batch. Every round makes a new uploader, so this does not show
    // what a single uploader does about a second refusal.
    EXPECT_EQ(core.log().count("EventUploader the collector refused a batch of 2 events"), 3u);
    EXPECT_EQ(collector.received().size(), 3u);
}

TEST_F(UploaderTest, ARowTheCollectorWouldRefuseIsKeptAsideAloneAndTheOthersGo) {
    record(1);
    // One byte over the limit for params. It sits between two good rows, so the uploader has to
    // skip over id 2 and still send 1 and 3 in the same step.
    record(1, std::string(UploadBatch::MAX_PARAMS_BYTES + 1, 'x'));
    record(1);
    auto up = uploader();
    EXPECT_EQ(up->step(), Outcome::Sent);
    EXPECT_EQ(collector.ids(), (std::vector<std::string>{INSTALL + "-1", INSTALL + "-3"}));
    EXPECT_EQ(counts().keptAside, 1);
    EXPECT_EQ(core.log().count("EventUploader kept aside 1 events"), 1u);
}

TEST_F(UploaderTest, NothingIsUploadedWhileUploadsAreNotAllowed) {
    record(2);
    bool allowed = false;
    // The flag is captured by reference, so changing it below reaches the uploader that is already
    // running.
    auto up = uploader({}, [&allowed] { return allowed; });
    EXPECT_EQ(up->step(), Outcome::NotAllowed);
    EXPECT_TRUE(collector.received().empty());
    EXPECT_EQ(counts().waiting, 2);
    allowed = true;
    // A refusal is followed by an idle wait, so the clock has to pass it before permission is
    // asked for again.
    clock.advance(EventUploader::IDLE_SECONDS);
    EXPECT_EQ(up->step(), Outcome::Sent);
}

TEST_F(UploaderTest, ThePlayersAnalyticsAnswerDecidesWhetherRowsLeave) {
    struct Row {
        const char* name;
        bool required;
        Tarn::ConsentAnswer analytics;
        bool sent;
    };
    using Tarn::ConsentAnswer;
    // A "no" holds rows back whether or not consent is required, and a "yes" lets them go. A
    // missing answer holds them back only where consent is required.
    static constexpr std::array<Row, 5> ROWS{{
        {"not asked, never answered", false, ConsentAnswer::Unknown, true},
        {"not asked, said no in the privacy options", false, ConsentAnswer::Denied, false},
        {"asked, not answered yet", true, ConsentAnswer::Unknown, false},
        {"asked, yes", true, ConsentAnswer::Granted, true},
        {"asked, no", true, ConsentAnswer::Denied, false},
    }};
    for (const auto& row : ROWS) {
        SCOPED_TRACE(row.name);
        // The configuration and the stored answer are both in place before refresh(), which runs
        // again below after the answer changes.
        Tarn::TARNManager::readGbConfig(nlohmann::json{{Tarn::Consent::CFG_REQUIRED, row.required}}.dump());
        Tarn::TARNUtil::setPreferenceInt(Tarn::Consent::PREF_ANALYTICS, static_cast<int32_t>(row.analytics));
        Tarn::Consent::refresh();
        record(2);
        const size_t before = collector.received().size();
        // One engine serves all the rows of the table, so log lines and requests are compared with
        // their counts at the start of the round.
        const size_t linesBefore = core.log().count("the player said no to analytics");
        auto up = uploader({}, &Tarn::Consent::uploadsAllowed);
        // Two attempts with an idle wait after each: a line written per attempt would show up as
        // two. The last wait also leaves the uploader due for the step further down.
        for (int i = 0; i < 2; ++i) {
            up->step();
            clock.advance(EventUploader::IDLE_SECONDS);
        }
        EXPECT_EQ(collector.received().size() > before, row.sent);
        EXPECT_EQ(counts().waiting, row.sent ? 0 : 2) << "refused rows stay in the store";
        // The same line is expected for a question not answered yet as for a "no".
        EXPECT_EQ(core.log().count("the player said no to analytics") - linesBefore, row.sent ? 0u : 1u)
            << "one line, not one per attempt";
        if (!row.sent) {
            // The answer changes in the privacy options: the same uploader sends from then on.
            Tarn::TARNUtil::setPreferenceInt(Tarn::Consent::PREF_ANALYTICS,
                                             static_cast<int32_t>(ConsentAnswer::Granted));
            Tarn::Consent::refresh();
            // Sending the held rows also empties the store, so the next round's waiting count
            // concerns its own two rows only.
            EXPECT_EQ(up->step(), Outcome::Sent);
            EXPECT_EQ(counts().waiting, 0);
        }
    }
}

TEST(UploadBatchJson, KeepsToTheCollectorsLimitsAndOneVersionABatch) {
    std::vector<EventStore::Event> rows;
    for (int i = 1; i <= 600; ++i)
        rows.push_back({i, "2026-01-01 12:00:00", "umeng", "n", "p", 0, 1, "1.0.0"});
    const UploadBatch::Sender sender{INSTALL, "app", "2.0.0"};
    // A byte limit of 1 MiB is roomy enough for the 600 short rows to run into the limit on the
    // number of events instead.
    EXPECT_EQ(UploadBatch::build(rows, sender, size_t{1} << 20).count, UploadBatch::MAX_EVENTS);
    const UploadBatch small = UploadBatch::build(rows, sender);
    EXPECT_LT(small.count, UploadBatch::MAX_EVENTS) << "small rows reach the byte limit first";
    EXPECT_LE(small.json.size(), UploadBatch::MAX_JSON_BYTES);

    for (auto& row : rows)
        row.params = std::string(UploadBatch::MAX_PARAMS_BYTES, 'p');
    const UploadBatch big = UploadBatch::build(rows, sender);
    EXPECT_LE(big.json.size(), UploadBatch::MAX_JSON_BYTES);
    // The batch is also as full as it can be: one more row with params of the largest size, plus
    // some 200 bytes for its other fields, would go over the limit.
    EXPECT_GT(big.json.size() + UploadBatch::MAX_PARAMS_BYTES + 200, UploadBatch::MAX_JSON_BYTES);
    EXPECT_TRUE(nlohmann::json::parse(big.json, nullptr, false).is_object());
    // The ids in a batch have no gaps here, so the range from firstId to lastId names exactly the
    // rows it holds. Marking rows in the store works on such a range.
    EXPECT_EQ(big.lastId - big.firstId + 1, static_cast<int64_t>(big.count));

    // Rows of an earlier game version travel on their own, under their version; rows from
    // before rows had a version go under the sender's.
    std::vector<EventStore::Event> mixed = {{1, "t", "v", "n", "p", 0, 1, ""},
                                            {2, "t", "v", "n", "p", 0, 1, ""},
                                            {3, "t", "v", "n", "p", 0, 1, "2.1.0"}};
    // The batch ends where the version changes, so row 3 is left for another batch. The two rows
    // with an empty version do not count as a version of their own.
    const UploadBatch first = UploadBatch::build(mixed, sender);
    EXPECT_EQ(first.count, 2u);
    EXPECT_EQ(nlohmann::json::parse(first.json)["version"], "2.0.0");
}

TEST(UploadBatchJson, TextThatIsNotUtf8HasEachBadByteReplaced) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Every byte that is not part of a valid sequence becomes its own U+FFFD, which is EF BF BD in
    // UTF-8, so two bad bytes give two marks. Valid sequences of two, three and four bytes pass
    // unchanged. The literals are split after \xFF and \xBD because the "b" that follows would
    // otherwise be read as another hex digit.
    static constexpr std::array<Case, 6> CASES{{
        {"plain,text", "plain,text"},
        {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
        {"\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // cut short
    }};
    for (const auto& c : CASES)
        EXPECT_EQ(UploadBatch::validUtf8(c.in), c.out) << c.in;
    // JSON text has to be valid UTF-8, so a bad byte in one event's name or params must not make
    // the batch around it unreadable.
    const EventStore::Event row{1, "t", "v", std::string("bad\xFF"), std::string("\xFE"), 0, 0, ""};
    const auto batch = UploadBatch::build({row}, {INSTALL, "app", "1"});
    EXPECT_FALSE(nlohmann::json::parse(batch.json, nullptr, false).is_discarded());
}

TEST(UploadStore, AStoreOfTheFirstLayoutKeepsItsRowsAndGainsTheNewColumns) {
    coretest::TempDir dir;
    const auto file = dir.path() / EventStore::FILE_NAME;
    // The table is made with plain SQL because opening an EventStore for writing would create the
    // present layout. It lacks the columns for UTC time, run and version.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(
                  db,
                  "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL,"
                  " vendor TEXT, name TEXT, params TEXT);"
                  "INSERT INTO events (time, vendor, name, params) VALUES"
                  " ('2026-01-01 12:00:00', 'umeng', 'old', 'reporter,unity'), ('garbled', NULL, 'x', NULL);",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    {
        EventStore reader(file, EventStore::DEFAULT_KEEP, EventStore::Access::Read);
        EXPECT_EQ(reader.uploadCounts().waiting, 2) << "a reader counts an old store without changing it";
    }
    {
        // Opening for writing brings the table up to date in place; the two old rows must still be
        // there beside the new one.
        EventStore store(file);
        ASSERT_TRUE(store.isOpen());
        EXPECT_TRUE(store.append("2026-01-02 00:00:00", std::string("umeng"), std::string("new"),
                                 std::nullopt, {5, 2, "1.0.0"}));
    }
    EventStore uploads(file, EventStore::DEFAULT_KEEP, EventStore::Access::Upload);
    ASSERT_TRUE(uploads.isOpen());
    const auto rows = uploads.waiting(0, 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(*rows[0].name, "old");
    EXPECT_EQ(*rows[0].params, "reporter,unity");
    EXPECT_EQ(rows[0].utcMs, ghost::DateTime::fromCivil(2026, 1, 1, 12).toUnixMillis())
        << "an old row's UTC time comes from its local time";
    // Run 0 and an empty version mark a row from before these columns existed. The batch builder
    // sends such rows under the sender's version.
    EXPECT_EQ(rows[0].run, 0);
    EXPECT_EQ(rows[0].version, "");
    EXPECT_EQ(rows[1].utcMs, 0) << "a time that does not read stays 0";
    EXPECT_EQ(rows[2].run, 2);
    EXPECT_EQ(rows[2].version, "1.0.0");
}

TEST(UploadStore, RowsPrunedBeforeTheyWereSentAreCounted) {
    coretest::TempDir dir;
    const auto file = dir.path() / EventStore::FILE_NAME;
    {
        EventStore store(file);
        for (int i = 0; i < 10; ++i)
            store.append("t", std::nullopt, std::string("e"), std::nullopt);
        EventStore uploads(file, EventStore::DEFAULT_KEEP, EventStore::Access::Upload);
        // Both ends of the range are included and the return value is the number of rows marked:
        // ids 1 to 3 give 3, and 4 to 4 gives 1.
        EXPECT_EQ(uploads.markUploaded(1, 3, EventStore::SENT), 3);
        EXPECT_EQ(uploads.markUploaded(4, 4, EventStore::KEPT_ASIDE), 1);
    }
    EventStore store(file, 5); // prunes ids 1 to 5 at the open: 2 sent, 3 not
    const auto counts = store.uploadCounts();
    // Pruned counts the rows lost without being sent: id 4, which was kept aside, and id 5, which
    // was still waiting.
    EXPECT_EQ(counts.pruned, 2);
    EXPECT_EQ(counts.sent, 3) << "sent stays counted after its rows are pruned";
    // Ids 6 to 10. Id 4 went with the pruning, which is why nothing is counted as kept aside any
    // more.
    EXPECT_EQ(counts.waiting, 5);
    EXPECT_EQ(counts.keptAside, 0);
}

TEST(UploadStore, AFreshStoreInAFolderThatUploadedStartsItsIdsAboveAnyEarlierOne) {
    coretest::TempDir dir;
    // An install id file without an events.db stands for a folder whose store was lost after
    // uploads had begun.
    dir.write(InstallId::FILE_NAME, INSTALL + "\n");
    EventStore store(dir.path() / EventStore::FILE_NAME);
    store.append("t", std::nullopt, std::string("e"), std::nullopt);
    // Event ids are built from the install id and the row id. If a new store began at 1 again
    // under the same install id, its events would repeat ids that had already been sent.
    EXPECT_GT(store.newest(1).at(0).id, int64_t{1'700'000'000'000});
}

TEST(InstallIdFile, IsMadeOnceAndKept) {
    coretest::TempDir dir;
    const std::string id = InstallId::load(dir.path());
    EXPECT_TRUE(InstallId::isWellFormed(id));
    EXPECT_EQ(InstallId::load(dir.path()), id);
    // The file holds the id and a line end, so load() has to accept that line end when it reads
    // the id back.
    EXPECT_EQ(ghost::readTextFile(dir.path() / InstallId::FILE_NAME), id + "\n");
}

TEST(InstallIdFile, AMalformedFileIsReplacedWithOneLine) {
    // Empty, not hex, the right length but in upper case, and one digit too long.
    for (const char* bad :
         {"", "not hex", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdef0"}) {
        SCOPED_TRACE(bad);
        coretest::CoreEngine core;
        coretest::TempDir dir;
        dir.write(InstallId::FILE_NAME, bad);
        const std::string id = InstallId::load(dir.path());
        EXPECT_TRUE(InstallId::isWellFormed(id));
        EXPECT_EQ(core.log().count("install id file"), 1u);
        EXPECT_EQ(InstallId::load(dir.path()), id);
        // Still one line after the second load: the replacement was written in a form that load()
        // accepts.
        EXPECT_EQ(core.log().count("install id file"), 1u);
    }
}

TEST(DesktopUploads, TheBridgeUploadsWhatTheGameReportsWithTheKeyMaskedInEveryLine) {
    coretest::CoreEngine core;
    uploadtest::Collector collector;
    // Set before the first report, because that report creates the bridge and with it the
    // uploader.
    Tarn::SdkSettings::setAnalyticsOverrides(collector.url(), KEY);
    Tarn::TARNReport::reportEvent(std::string("level0_enter"));
    Tarn::TARNReport::reportEvent(std::string("level0_success"));
    auto* desktop = dynamic_cast<DesktopBridge*>(core.engine().bridge().find(DesktopBridge::CLASS_NAME));
    ASSERT_NE(desktop, nullptr);
    EXPECT_TRUE(desktop->isUploading());
    // Waits up to the given limit for the rows to go out; without it the ids could be read before
    // the collector had them.
    EXPECT_TRUE(desktop->finishUploads(20.0)) << "a drain leaves nothing waiting";
    const auto ids = collector.ids();
    ASSERT_EQ(ids.size(), 2u);
    const std::string install =
        ghost::readTextFile(core.headless().dataDir() / InstallId::FILE_NAME).value_or("");
    // The first 33 characters are the 32 digits and the dash. The file's text is cut to 32 to drop
    // its line end.
    EXPECT_EQ(ids[0].substr(0, 33), install.substr(0, 32) + "-");
    EXPECT_NE(install.substr(0, 32), core.engine().app().deviceUniqueIdentifier());
    // The masked form has to appear, which shows that the key is mentioned in the log and that the
    // search for its full text below is not an empty check.
    EXPECT_TRUE(core.log().contains(Tarn::maskSecret(KEY)));
    for (const auto& line : core.log().lines())
        EXPECT_EQ(line.find(KEY), std::string::npos) << line;
}

TEST(DesktopUploads, WithoutACollectorOrAKeyNothingIsSent) {
    {
        coretest::CoreEngine core;
        Tarn::TARNReport::reportEvent(std::string("level0_enter"));
        auto* desktop = dynamic_cast<DesktopBridge*>(core.engine().bridge().find(DesktopBridge::CLASS_NAME));
        EXPECT_FALSE(desktop->isUploading());
        EXPECT_EQ(core.log().count("EventUploader"), 0u);
    }
    // Built only after the block above has ended, since a CoreEngine resets the SDK's process-wide
    // state both when it is made and when it is destroyed.
    coretest::CoreEngine core;
    Tarn::SdkSettings::setAnalyticsOverrides(std::string("http://127.0.0.1:1"), std::nullopt);
    Tarn::TARNReport::reportEvent(std::string("level0_enter"));
    Tarn::TARNReport::reportEvent(std::string("level0_fail"));
    auto* desktop = dynamic_cast<DesktopBridge*>(core.engine().bridge().find(DesktopBridge::CLASS_NAME));
    EXPECT_FALSE(desktop->isUploading());
    // A collector without a key is worth a line, but only one for the two events. With no
    // collector at all the uploader stays silent, as checked above.
    EXPECT_EQ(core.log().count("no write key"), 1u);
}

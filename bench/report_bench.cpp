// The publisher's report over a store of a million generated events, beside the floor of the
// same queries run straight in each store's own client (sqlite3, clickhouse-client).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include "services/report/ClickHouseSource.h"
#include "services/report/ReportQueries.h"
#include "services/report/ReportWriter.h"
#include "services/report/SqliteSource.h"
#include "testing/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
// Sets the number of events in both stores, so the SQLite and ClickHouse figures describe the same
// generated data.
constexpr int64_t EVENTS = 1'000'000;
constexpr int64_t DAY_MS = 86'400'000;
constexpr int64_t FIRST_DAY = 20'458; // 2026-01-05

// One generated event, passed to the store writers by reference and valid only during that call.
// run counts an install's sessions from 1, and params joins its pairs with '|' and each key to its
// value with ','.
struct Event {
    std::string install;
    int64_t run;
    int64_t utcMs;
    std::string name;
    std::string params;
};

/// Players over 30 days: each install comes back for a few sessions and plays levels, with
/// ad events between them, until the count is reached. The same seed gives the same store.
void generate(int64_t count, const std::function<void(const Event&)>& take) {
    std::mt19937_64 random(7);
    // Counts the events handed to take. The three outer loops test it, and emit tests it again
    // because one play makes 7 events when lost and 9 when won, so the total stops at exactly
    // count even in the middle of a play.
    int64_t made = 0;
    const char* networks[] = {"Admob-Interstitial", "TopOn-Interstitial", "Unity-RewardVideo",
                              "Admob-Banner"};
    const char* steps[] = {"request", "onAdReady", "onAdShow", "onAdClick", "onAdClosed", "onAdFailed"};
    for (int64_t install = 0; made < count; ++install) {
        char id[40];
        // An odd multiplier keeps the identifiers distinct while spreading them out: install 0
        // gives 32 zeros and install 1 ends in 9e3779b1. The 32 digits and the terminator fit in
        // the 40 bytes.
        std::snprintf(id, sizeof id, "%032llx", static_cast<unsigned long long>(install * 2654435761ULL));
        const int64_t firstDay = FIRST_DAY + static_cast<int64_t>(random() % 30);
        const int sessions = 1 + static_cast<int>(random() % 6);
        int level = 0;
        for (int run = 1; run <= sessions && made < count; ++run) {
            // Run 1 falls on firstDay because its factor is 0. A later run lands 0, 1 or 2 times
            // (run - 1) days after it, so run 3 with a draw of 2 starts four days on. The time of
            // day stays below 80,000,000 ms, short of the day's 86,400,000.
            int64_t t = (firstDay + (run - 1) * static_cast<int64_t>(random() % 3)) * DAY_MS +
                        static_cast<int64_t>(random() % 80'000'000);
            const int plays = 3 + static_cast<int>(random() % 20);
            for (int p = 0; p < plays && made < count; ++p) {
                const std::string lvl = std::to_string(level);
                // Higher levels may take longer: level 0 lasts 5,000 to 24,999 ms, level 10 lasts
                // 5,000 to 34,999 ms.
                const int64_t duration = 5'000 + static_cast<int64_t>(random() % (20'000 + level * 1'000));
                // The chance to win is 80 percent at level 0, loses one point a level and stays at
                // 40 percent from level 40 on.
                const bool won = static_cast<int>(random() % 100) < 80 - std::min(level, 40);
                // Captures t and made by reference, so each event moves the session's clock on by
                // one second and events of one session have rising times. Once count is reached it
                // does nothing, which lets the rest of a play run through harmlessly.
                const auto emit = [&](const std::string& name, const std::string& params) {
                    if (made >= count) return;
                    take({id, run, t, name, params});
                    ++made;
                    t += 1'000;
                };
                emit("um_plus_game_level", "reporter,unity|game_level," + lvl +
                                               "|game_status,0|game_duration,0|"
                                               "game_user_level,0");
                emit("level" + lvl + "_enter", "reporter,unity");
                // Puts the play's length between its start and end events. With the two seconds
                // added by the emits above, the end event is stamped duration + 2,000 ms after the
                // start event.
                t += duration;
                emit("um_plus_game_level", "reporter,unity|game_level," + lvl + "|game_status," +
                                               (won ? "1" : "-1") + "|game_duration," +
                                               std::to_string(duration) + "|game_user_level,0");
                emit("level" + lvl + (won ? "_success" : "_fail"), "reporter,unity");
                // Only a win raises the level, so a lost level is played again. level is declared
                // outside the session loop and so carries over to the install's next run.
                if (won) {
                    ++level;
                    emit("iner_arrive", "reporter,unity");
                    emit("ADSHOW_levelend_it_show", "reporter,unity");
                }
                // One network serves the whole play, while each of its three events draws its own
                // step, so the steps follow no fixed order.
                const char* network = networks[random() % 4];
                for (int s = 0; s < 3; ++s)
                    emit(network, std::string("reporter,unity|ad-id,unit-") + network + "|event-name," +
                                      steps[random() % 6]);
            }
        }
    }
}

// Fills the store in one transaction through one prepared statement. Returns false when the file
// can't be opened, or an insert or the final commit fails.
bool writeSqlite(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
    // BEGIN stands last because the journal mode can't change inside a transaction. It also joins
    // the million inserts into one commit instead of one commit each. With synchronous off, SQLite
    // doesn't wait for the disk, which is acceptable for a store made only for this run.
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
        "CREATE TABLE events (event_id TEXT PRIMARY KEY, install_id TEXT NOT NULL, seq INTEGER NOT NULL,"
        " run INTEGER NOT NULL, utc_ms INTEGER NOT NULL, local_time TEXT NOT NULL, app TEXT NOT NULL,"
        " version TEXT NOT NULL, vendor TEXT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL,"
        " received_ms INTEGER NOT NULL);"
        "CREATE INDEX events_name_time ON events(name, utc_ms);"
        "CREATE INDEX events_install_time ON events(install_id, utc_ms); BEGIN;",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // Only eight columns are bound. The local time, app, version and vendor are constants in the
    // statement, so parameter 6 is the name and not the sixth column.
    sqlite3_prepare_v2(db,
                       "INSERT INTO events VALUES (?, ?, ?, ?, ?, '', 'ghost', '1.0.0', 'umeng', ?, ?, ?)",
                       -1, &insert, nullptr);
    int64_t seq = 0;
    bool ok = true;
    generate(EVENTS, [&](const Event& e) {
        // seq doesn't restart with a new install, so the identifier is unique as the primary key
        // demands. It is raised only when bound below, so the identifier and the seq column carry
        // the same number.
        const std::string id = e.install + "-" + std::to_string(seq);
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, e.install.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, seq++);
        sqlite3_bind_int64(insert, 4, e.run);
        sqlite3_bind_int64(insert, 5, e.utcMs);
        sqlite3_bind_text(insert, 6, e.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 7, e.params.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 8, e.utcMs);
        // After the first failure ok stays false and no more rows are stepped, though the
        // generator still runs to its end. The reset is needed before the statement can be bound
        // again.
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    });
    // Must come before sqlite3_close, which refuses to close a connection that still has open
    // statements.
    sqlite3_finalize(insert);
    // The checkpoint moves the write-ahead log into the database file and empties the log, so the
    // measured reads don't have to go through it. After a failed insert the commit is skipped, and
    // closing rolls the transaction back.
    ok = ok &&
         sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Asks the shell whether it can find the program. The name goes into the command line unquoted, so
// it must be a plain word.
bool hasProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

/// Seconds a shell command takes, or a negative value when it failed.
double timeCommand(const std::string& command) {
    // Wall time, which includes starting the shell and the client as well as running the queries.
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return status == 0 ? seconds : -1.0;
}

// The semicolons let a client run the file as a script. The stream closes on return, so the text
// is on file before the client is started.
void writeQueries(const std::filesystem::path& file, const std::vector<std::string>& queries) {
    std::ofstream out(file);
    for (const auto& q : queries)
        out << q << ";\n";
}

/// Times the report against the floor and sets the counters; the report's own run is the
/// benchmark's iteration.
void measure(benchmark::State& state, ghost::report::EventSource& source, const std::filesystem::path& out,
             const std::string& floorCommand) {
    // Holds the last iteration's time. Both benchmarks here run a single iteration, so it is the
    // time of the one report.
    double reportSeconds = 0;
    for (auto _ : state) {
        ghost::report::ReportData data;
        std::string error;
        // Timed here as well as by the benchmark library, because the ratio needs the figure as a
        // number.
        const auto start = Clock::now();
        if (!ghost::report::ReportWriter::write(source, {}, out, data, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        reportSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Runs after the loop, so the client's time isn't counted in the benchmark's own figure.
    const double floorSeconds = timeCommand(floorCommand);
    // A failed command gives -1. Zero is refused too, because the ratio divides by this value.
    if (floorSeconds <= 0) {
        state.SkipWithError("the store's own client failed on the report's queries");
        return;
    }
    state.counters["report_s"] = reportSeconds;
    state.counters["floor_s"] = floorSeconds;
    state.counters["ratio_to_floor"] = reportSeconds / floorSeconds;
}

void BM_ReportMillionEventsSqlite(benchmark::State& state) {
    if (!hasProgram("sqlite3")) {
        state.SkipWithError("sqlite3 is not installed (scripts/install-deps test)");
        return;
    }
    // Declared before source, so it is destroyed after it and the folder object outlives the open
    // store.
    ghost::testing::TempDir dir;
    const auto store = dir.path() / "events.db";
    if (!writeSqlite(store)) {
        state.SkipWithError("could not write the generated store");
        return;
    }
    std::string error;
    auto source = ghost::report::SqliteSource::open(store, "local", error);
    if (!source) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Built from the open source's own sql() and events({}), so the client is given text made for
    // this store.
    writeQueries(dir.path() / "queries.sql",
                 ghost::report::ReportQueries(source->sql(), source->events({})).all());
    measure(state, *source, dir.path() / "report.html",
            "sqlite3 '" + store.string() + "' < '" + (dir.path() / "queries.sql").string() + "' > /dev/null");
}
// The count is fixed at one because the library would otherwise call the function again with more
// iterations to fill its minimum time, and each call generates the whole store anew.
BENCHMARK(BM_ReportMillionEventsSqlite)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

void BM_ReportMillionEventsClickHouse(benchmark::State& state) {
    if (!hasProgram("clickhouse-client")) {
        state.SkipWithError("clickhouse-client is not installed (scripts/install-deps test)");
        return;
    }
    ghost::testing::TempDir dir;
    const std::string script = std::string(GHOST_SOURCE_DIR) + "/scripts/clickhouse-test-server";
    const std::string serverDir = (dir.path() / "clickhouse").string();
    // The script starts the server and prints its address as one line, which is read before pclose
    // collects the script's exit status.
    FILE* pipe = ::popen((script + " start '" + serverDir + "'").c_str(), "r");
    char line[64] = {0};
    // The script prints the server's address, http://127.0.0.1:PORT.
    const bool started = pipe && std::fgets(line, sizeof line, pipe) && ::pclose(pipe) == 0;
    // Made before started is tested, so the stop command also runs on the early returns below,
    // including a failed start. It is declared after dir and before client and source, so both of
    // those are gone when the server stops, and dir is still there.
    struct Stop {
        std::string command;
        ~Stop() {
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "clickhouse bench server: stop failed\n");
        }
    } stop{script + " stop '" + serverDir + "'"};
    if (!started) {
        state.SkipWithError("the ClickHouse test server did not start");
        return;
    }
    const char* colon = std::strrchr(line, ':');
    const int port = colon ? std::atoi(colon + 1) : 0;
    httplib::Client client("127.0.0.1", port);
    // Ten minutes, because loading a large batch or merging the whole table may keep the answer
    // waiting.
    client.set_read_timeout(600, 0);
    client.Post("/", "CREATE DATABASE ghost", "text/plain");
    // The server computes day from utc_ms, since the inserts leave it out. This engine merges rows
    // with equal sorting keys, but event_id is part of the key and unique here, so no generated
    // event is lost to a merge.
    client.Post(
        "/",
        "CREATE TABLE ghost.events (event_id String, install_id String, seq UInt64, run UInt64, utc_ms "
        "Int64, local_time String, app String, version String, vendor String, name String, params String,"
        " received_ms Int64, day Date DEFAULT toDate(intDiv(utc_ms, 1000))) ENGINE = ReplacingMergeTree "
        "PARTITION BY toYYYYMM(day) ORDER BY (name, day, install_id, event_id)",
        "text/plain");
    const std::string head =
        "INSERT INTO ghost.events (event_id, install_id, seq, run, utc_ms, local_time, app, "
        "version, vendor, name, params, received_ms) FORMAT TabSeparated\n";
    std::string batch = head;
    int64_t seq = 0;
    bool loaded = true;
    // Sends the rows gathered so far and starts the next batch with the INSERT line again. One
    // failed batch leaves loaded false for good.
    const auto flush = [&] {
        const auto answer = client.Post("/", batch, "text/plain");
        loaded = loaded && answer && answer->status == 200;
        batch = head;
    };
    generate(EVENTS, [&](const Event& e) {
        // The fields are tab-separated in the order of head's column list, so no value may hold a
        // tab or a newline. The two tabs after utc_ms leave local_time empty.
        batch += e.install + "-" + std::to_string(seq) + "\t" + e.install + "\t" + std::to_string(seq) +
                 "\t" + std::to_string(e.run) + "\t" + std::to_string(e.utcMs) + "\t\tghost\t1.0.0\tumeng\t" +
                 e.name + "\t" + e.params + "\t" + std::to_string(e.utcMs) + "\n";
        // Sends a batch after every 200,000 rows to bound the text held in memory: five batches
        // for 1,000,000 events. The flush after the loop is for a count that isn't a multiple of
        // that.
        if (++seq % 200'000 == 0) flush();
    });
    flush();
    // Merges the inserted parts before anything is timed, so the queries meet a settled table.
    client.Post("/", "OPTIMIZE TABLE ghost.events FINAL", "text/plain");
    std::string error;
    auto source = loaded ? ghost::report::ClickHouseSource::open(
                               "http://127.0.0.1:" + std::to_string(port) + "/?database=ghost", error)
                         : nullptr;
    // error is filled only by open, so a failed load, which skips open and leaves source null,
    // needs its own message.
    if (!source) {
        state.SkipWithError(loaded ? error.c_str() : "could not load the generated events");
        return;
    }
    // The client speaks ClickHouse's native protocol and not HTTP, so it needs this other port,
    // read from a file in the server's folder.
    std::ifstream tcp(serverDir + "/tcp_port");
    std::string tcpPort;
    std::getline(tcp, tcpPort);
    writeQueries(dir.path() / "queries.sql",
                 ghost::report::ReportQueries(source->sql(), source->events({})).all());
    measure(state, *source, dir.path() / "report.html",
            "clickhouse-client --host 127.0.0.1 --port " + tcpPort + " --multiquery < '" +
                (dir.path() / "queries.sql").string() + "' > /dev/null");
}
BENCHMARK(BM_ReportMillionEventsClickHouse)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

} // namespace

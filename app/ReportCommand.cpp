/*
 * Registers the report command and runs it: one event store is read for a span of UTC days and
 * written out as an HTML page. Parsing fills a shared ReportOptions and stores a closure in the
 * context; runReport does the work when that closure is called. It turns the days into
 * milliseconds, opens one source and hands it to the writer. Contradictory arguments return
 * EXIT_USAGE, and a store or page that fails returns EXIT_FAILED.
 */
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/Commands.h"
#include "services/report/ClickHouseSource.h"
#include "services/report/ReportText.h"
#include "services/report/ReportWriter.h"
#include "services/report/SqliteSource.h"

namespace ghost::app {

namespace {

struct ReportOptions {
    std::optional<std::filesystem::path> db;
    std::optional<std::string> clickhouse;
    std::optional<std::string> since; ///< YYYY-MM-DD, UTC, inclusive
    std::optional<std::string> until; ///< YYYY-MM-DD, UTC, inclusive
    std::filesystem::path out;
};

// Uses the same parseDay as runReport, which dereferences its result untested; an option that
// skips this check could leave it dereferencing an empty optional.
const CLI::Validator& dayValidator() {
    static const CLI::Validator validator(
        [](const std::string& text) {
            return report::parseDay(text) ? std::string() : std::string("expected a date YYYY-MM-DD");
        },
        "DAY");
    return validator;
}

int runReport(AppContext& ctx, const ReportOptions& options) {
    // excludes() parts --db from --clickhouse; --data-dir is not an option of this command, so its
    // clash with them is caught here.
    if (ctx.dataDir && (options.db || options.clickhouse)) {
        std::cerr << "ghost: report reads one store: --db, --clickhouse or --data-dir\n";
        return EXIT_USAGE;
    }
    report::TimeWindow window;
    constexpr int64_t MS_PER_DAY = 86'400'000;
    if (options.since) window.fromMs = *report::parseDay(*options.since) * MS_PER_DAY;
    // The end is the start of the day after, so the last day counts in full. If parseDay gives 10
    // for both options, the window runs from 864,000,000 to 950,400,000, one whole day.
    if (options.until) window.untilMs = (*report::parseDay(*options.until) + 1) * MS_PER_DAY;
    // With --until one day before --since the two bounds are equal, hence <= and not <.
    if (window.fromMs && window.untilMs && *window.untilMs <= *window.fromMs) {
        std::cerr << "ghost: --until is before --since\n";
        return EXIT_USAGE;
    }
    std::string error;
    std::unique_ptr<report::EventSource> source;
    if (options.db) {
        // A store named by --db is opened under the fixed install id "local"; the data folder's
        // own store takes its id from that folder.
        source = report::SqliteSource::open(*options.db, "local", error);
    } else if (options.clickhouse) {
        source = report::ClickHouseSource::open(*options.clickhouse, error);
    } else {
        std::error_code ec;
        // With ec passed, a folder that cannot be examined counts as missing and throws nothing.
        if (!std::filesystem::is_directory(ctx.dataPath, ec)) {
            std::cerr << "ghost: no data folder " << ctx.dataPath.string() << "\n";
            return EXIT_FAILED;
        }
        source = report::SqliteSource::open(ctx.dataPath / "events.db",
                                            report::SqliteSource::installIdOf(ctx.dataPath), error);
    }
    // The three ways of opening meet here: a null source means failure, with the reason in error.
    if (!source) {
        std::cerr << "ghost: " << error << "\n";
        return EXIT_FAILED;
    }
    // Filled by write() and read afterwards for the totals in the closing line.
    report::ReportData data;
    if (!report::ReportWriter::write(*source, window, options.out, data, error)) {
        std::cerr << "ghost: " << error << "\n";
        return EXIT_FAILED;
    }
    std::cout << "ghost: report of " << data.totals.events << " events from " << data.totals.installs
              << (data.totals.installs == 1 ? " install" : " installs") << " written to "
              << options.out.string() << "\n";
    return EXIT_OK;
}

} // namespace

void addReportCommand(CLI::App& cli, AppContext& ctx) {
    auto* command = cli.add_subcommand(
        "report", "Write one HTML page of players, retention, levels, ads and the shop from an event store");
    // Shared because parsing writes into it and the stored command reads it after this function
    // has returned.
    auto options = std::make_shared<ReportOptions>();
    auto* db = command->add_option("--db", options->db, "The collector's SQLite store (or any events.db)")
                   ->check(CLI::ExistingFile);
    auto* clickhouse = command
                           ->add_option("--clickhouse", options->clickhouse,
                                        "A ClickHouse server, e.g. http://host:8123/?database=ghost")
                           ->type_name("URL");
    db->excludes(clickhouse);
    command->add_option("--since", options->since, "First day of the report, UTC (default: the first event)")
        ->check(dayValidator());
    command->add_option("--until", options->until, "Last day of the report, UTC (default: the last event)")
        ->check(dayValidator());
    command->add_option("--out", options->out, "The HTML file to write")
        ->required()
        ->check(writableFileInExistingFolder());
    command->footer("With neither --db nor --clickhouse, the report reads the data folder's events.db\n"
                    "(--data-dir DIR): one install's own history. Days are UTC days.");
    // "ghost report --data-dir DIR" reads one install's own events.db.
    command->fallthrough();
    command->callback([&ctx, options] {
        ctx.readOnlyCommand = true;
        ctx.command = [options](AppContext& context) { return runReport(context, *options); };
    });
}

} // namespace ghost::app

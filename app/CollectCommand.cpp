/*
 * Registers the collector service as a subcommand and prepares its log and event store before
 * handing over to runCollector(). Parsing fills the shared options; the default database path is
 * settled only when the command runs, because the data folder is not known earlier.
 */
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "app/Commands.h"
#include "engine/Log.h"
#include "services/collector/Collector.h"

namespace ghost::app {

void addCollectCommand(CLI::App& cli, AppContext& ctx) {
    auto* collect = cli.add_subcommand(
        "collect", "Collect the analytics batches that games upload (POST /v1/batch), signed with the write "
                   "key, into a SQLite file or ClickHouse");
    // Held by shared pointers, as the parser writes to them and the command reads them after this
    // function has returned.
    auto options = std::make_shared<services::collector::CollectorOptions>();
    auto dbFile = std::make_shared<std::filesystem::path>();
    collect->add_option("--port", options->port, "Port to listen on; 0 lets the system choose (default 8090)")
        ->check(CLI::Range(0, 65535));
    collect->add_option("--bind", options->bind, "Address to listen on (default 127.0.0.1)");
    auto* db = collect->add_option("--db", *dbFile,
                                   "SQLite file of the events (default analytics.db in the data folder)");
    db->check(writableFileInExistingFolder());
    // A run has one store: giving both --db and --clickhouse is a parse error.
    collect
        ->add_option("--clickhouse", options->clickhouseUrl,
                     "ClickHouse HTTP address instead, e.g. http://127.0.0.1:8123/?database=ghost")
        ->excludes(db);
    collect->add_option("--key", options->key,
                        std::string("Write key that signs the batches (else the environment's ") +
                            services::collector::KEY_VARIABLE + "; required)");
    collect->fallthrough();
    collect->callback([&ctx, options, dbFile] {
        ctx.headless = true;
        // Makes main run the command at once, without an engine and without taking the data
        // folder.
        ctx.readOnlyCommand = true;
        ctx.command = [options, dbFile](AppContext& context) {
            // A service's log is its record: --log is kept here too, though main adds it only
            // for commands that take the data folder.
            if (context.logFile) {
                auto sink = std::make_shared<FileSink>(*context.logFile);
                // A log that cannot be opened ends the run with status 2 before the service
                // starts.
                if (!sink->isOpen()) {
                    std::cerr << "ghost: cannot open log file " << context.logFile->string() << "\n";
                    return EXIT_USAGE;
                }
                Log::addSink(sink);
            }
            std::error_code ec;
            options->dbFile = *dbFile;
            // The default file applies only when neither store was named. Main creates nothing for
            // such a command, so the folder is made here; the overload with ec does not throw.
            if (options->dbFile.empty() && !options->clickhouseUrl) {
                std::filesystem::create_directories(context.dataPath, ec);
                options->dbFile = context.dataPath / "analytics.db";
            }
            return services::collector::runCollector(*options, std::cout, std::cerr);
        };
    });
}

} // namespace ghost::app

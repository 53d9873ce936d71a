/*
 * Takes the collector from its options to an orderly end: it settles the write key, builds and
 * opens the store, binds the port, then serves on a worker thread while the calling thread waits
 * for a signal. A store that cannot open yet costs only a warning if its sink allows that. A
 * signal from outside and one raised by the worker lead to the same stop and join.
 */
#include "services/collector/Collector.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <thread>

#include "engine/Log.h"
#include "services/collector/ClickHouseEventSink.h"
#include "services/collector/CollectorServer.h"
#include "services/collector/SqliteEventSink.h"

namespace ghost::services::collector {

namespace {

std::unique_ptr<EventSink> makeSink(const CollectorOptions& options, std::string& error) {
    if (!options.clickhouseUrl) return std::make_unique<SqliteEventSink>(options.dbFile);
    auto client = store::ClickHouseClient::fromUrl(*options.clickhouseUrl, error);
    if (!client) return nullptr;
    return std::make_unique<ClickHouseEventSink>(std::move(client));
}

} // namespace

int runCollector(const CollectorOptions& options, std::ostream& out, std::ostream& err) {
    std::string key = options.key.value_or("");
    // Only an absent --key falls back to the environment; one given but empty is refused below.
    if (!options.key) {
        const char* fromEnvironment = std::getenv(KEY_VARIABLE);
        key = fromEnvironment != nullptr ? fromEnvironment : "";
    }
    if (key.empty()) {
        err << "ghost: collect: no write key: give --key KEY or set " << KEY_VARIABLE << "\n";
        return 2;
    }
    std::string error;
    auto sink = makeSink(options, error);
    if (!sink) {
        err << "ghost: collect: " << error << "\n";
        return 2;
    }
    if (!sink->open(error)) {
        if (!sink->opensLater()) {
            err << "ghost: collect: cannot open the store: " << error << "\n";
            return 1;
        }
        Log::warning("collect: the store does not answer yet (" + error + "); batches get 503 until it does");
    }

    // Taken by sigwait on this thread, so the server's threads never run a handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask, so it must be set before CollectorServer is built: its
    // constructor already starts the committer's writer thread.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Declared after sink so that it is destroyed first: its committer may still write waiting
    // batches into the sink.
    CollectorServer server(*sink, key);
    const int port = server.bind(options.bind, options.port);
    if (port < 0) {
        err << "ghost: collect: cannot listen on " << options.bind << ":" << options.port << "\n";
        return 1;
    }
    const std::string listening = "collect: listening on http://" + options.bind + ":" +
                                  std::to_string(port) + ", events into " + sink->describe();
    Log::message(listening);
    out << listening << std::endl;

    std::thread worker([&server] {
        server.serve();
        // Ended on its own (not by stop()): wake the waiting thread.
        kill(getpid(), SIGTERM);
    });
    int signal = 0;
    sigwait(&signals, &signal);
    server.stop();
    // SIGTERM must still be blocked here, since the worker raises one whenever serve() returns,
    // even after stop().
    worker.join();
    Log::message("collect: stopped");
    return 0;
}

} // namespace ghost::services::collector

#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace ghost::services::collector {

/// What `ghost collect` was asked for.
struct CollectorOptions {
    int port = 8090;
    std::string bind = "127.0.0.1";
    /// The SQLite file; used when clickhouseUrl is empty.
    std::filesystem::path dbFile;
    std::optional<std::string> clickhouseUrl;
    /// The write key, from --key; else the environment's GHOST_ANALYTICS_KEY is taken.
    std::optional<std::string> key;
};

/// The name of the environment variable that holds the write key.
inline constexpr const char* KEY_VARIABLE = "GHOST_ANALYTICS_KEY";

/// Runs the collector until SIGINT or SIGTERM: the first line on out names the address it
/// listens on. Returns 0 when stopped cleanly, 1 when the store or the port cannot be had, 2
/// without a write key or with a malformed store address (one line on err each time).
int runCollector(const CollectorOptions& options, std::ostream& out, std::ostream& err);

} // namespace ghost::services::collector

#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "services/report/EventSource.h"

struct sqlite3;

namespace ghost::report {

/// Events in an SQLite file, only read (a game or a collector may be writing beside it): the
/// collector's store, or a player's events.db, told apart by their columns.
class SqliteSource final : public EventSource {
public:
    /// No value, with why in error, when the file is absent or is no event store.
    /// installId names the install of a player's file (a collector's store names its own).
    static std::unique_ptr<SqliteSource> open(const std::filesystem::path& file, const std::string& installId,
                                              std::string& error);
    ~SqliteSource() override;

    Sql sql() const override { return Sql(Sql::Dialect::Sqlite); }
    std::string events(const TimeWindow& window) const override;
    bool query(const std::string& sql, Rows& rows, std::string& error) override;
    std::string describe() const override { return m_description; }

    /// The install id of a player's data folder: its 32-hex "install_id" file, else "local".
    static std::string installIdOf(const std::filesystem::path& dataDir);

private:
    SqliteSource() = default;

    sqlite3* m_db = nullptr;
    bool m_collector = false;
    bool m_hasUtc = false;
    bool m_hasRun = false;
    std::string m_installId;
    std::string m_description;
};

} // namespace ghost::report

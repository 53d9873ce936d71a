#pragma once

#include <memory>
#include <string>

#include "services/report/EventSource.h"

namespace ghost::report {

/// Events in a ClickHouse server, asked over its HTTP interface. The database is the URL's
/// "database" parameter ("ghost" without one). Rows are read with FINAL, since the table drops
/// duplicate event ids only eventually.
class ClickHouseSource final : public EventSource {
public:
    /// No value, with why in error, for a URL that is not http(s) or names an unusable database.
    static std::unique_ptr<ClickHouseSource> open(const std::string& url, std::string& error);

    Sql sql() const override { return Sql(Sql::Dialect::ClickHouse); }
    std::string events(const TimeWindow& window) const override;
    bool query(const std::string& sql, Rows& rows, std::string& error) override;
    std::string describe() const override { return m_description; }

    /// The URL without its user and password, for messages.
    static std::string withoutCredentials(const std::string& url);

private:
    ClickHouseSource() = default;

    std::string m_url;
    std::string m_database;
    std::string m_description;
};

} // namespace ghost::report

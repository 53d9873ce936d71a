#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ghost::services::store {

/// A ClickHouse server's HTTP interface, one statement at a time (blocking, libcurl). Made from
/// an address such as http://user:secret@host:8123/?database=ghost: the user and password go
/// as HTTP basic authentication, the database is taken out of the query, and every other query
/// parameter is passed on with each statement. Calls from several threads take turns.
class ClickHouseClient {
public:
    struct Answer {
        bool ok = false;   ///< HTTP 200
        long status = 0;   ///< HTTP status; 0 when no answer came
        std::string body;  ///< the server's answer or its error text
        std::string error; ///< transport error, when status is 0
    };

    /// No value, with the reason in error, for an address that is not http(s)://host[:port][/...]
    /// or names a database that is not a plain name.
    static std::unique_ptr<ClickHouseClient> fromUrl(std::string_view url, std::string& error);
    ~ClickHouseClient();
    ClickHouseClient(const ClickHouseClient&) = delete;
    ClickHouseClient& operator=(const ClickHouseClient&) = delete;

    const std::string& database() const { return m_database; }
    /// The address fit for a log line: any password replaced by "***".
    const std::string& maskedUrl() const { return m_masked; }

    /// Runs sql; with data, sql goes in the query string and data is the request body (an
    /// INSERT's rows). settings: extra "name=value&..." query parameters, already encoded.
    /// [Units: timeoutMs ms, the whole exchange]
    Answer execute(std::string_view sql, std::string_view data = {}, std::string_view settings = {},
                   long timeoutMs = 10'000);

    /// The masked form of any address: the password of its user part and of a password=
    /// query parameter replaced by "***".
    static std::string mask(std::string_view url);

private:
    ClickHouseClient() = default;

    std::string m_base;  ///< scheme://host[:port]/path, no user part, no query
    std::string m_query; ///< the address's other query parameters, as given
    std::string m_user;
    std::string m_password;
    std::string m_database;
    std::string m_masked;
    std::mutex m_mutex;
    void* m_curl = nullptr; ///< one handle, so the connection is kept between statements
};

} // namespace ghost::services::store

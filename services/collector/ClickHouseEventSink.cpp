#include "services/collector/ClickHouseEventSink.h"

#include <string_view>
#include <unordered_set>

namespace ghost::services::collector {

namespace {

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += HEX[byte >> 4];
            out += HEX[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

/// The first line of a ClickHouse error, which starts "Code: N": enough to tell the kind of
/// failure, and a row's values (an install id among them) never follow it into the log.
std::string errorCode(const store::ClickHouseClient::Answer& answer) {
    if (answer.status == 0) return answer.error;
    const std::string_view body = answer.body;
    const size_t comma = body.find(',');
    std::string code = body.rfind("Code:", 0) == 0 ? std::string(body.substr(0, comma)) : "no error code";
    return "HTTP " + std::to_string(answer.status) + ", " + code;
}

} // namespace

ClickHouseEventSink::ClickHouseEventSink(std::unique_ptr<store::ClickHouseClient> client)
    : m_client(std::move(client)) {}

bool ClickHouseEventSink::open(std::string& error) {
    for (const std::string& statement : {store::clickhouseCreateDatabase(m_client->database()),
                                         store::clickhouseCreateTable(m_client->database())}) {
        const auto answer = m_client->execute(statement);
        if (!answer.ok) {
            // Schema statements hold no event data, so the server's own words may be logged.
            const std::string body = answer.body.substr(0, answer.body.find('\n'));
            error = m_client->maskedUrl() + ": " + (answer.status == 0 ? answer.error : body);
            return false;
        }
    }
    m_open = true;
    return true;
}

void ClickHouseEventSink::appendRow(std::string& out, const store::EventRecord& e) {
    out += "{\"event_id\":";
    appendJsonString(out, e.eventId);
    out += ",\"install_id\":";
    appendJsonString(out, e.installId);
    out += ",\"seq\":" + std::to_string(e.seq);
    out += ",\"run\":" + std::to_string(e.run);
    out += ",\"utc_ms\":" + std::to_string(e.utcMs);
    out += ",\"local_time\":";
    appendJsonString(out, e.localTime);
    out += ",\"app\":";
    appendJsonString(out, e.app);
    out += ",\"version\":";
    appendJsonString(out, e.version);
    out += ",\"vendor\":";
    appendJsonString(out, e.vendor);
    out += ",\"name\":";
    appendJsonString(out, e.name);
    out += ",\"params\":";
    appendJsonString(out, e.params);
    out += ",\"received_ms\":" + std::to_string(e.receivedMs);
    out += "}\n";
}

bool ClickHouseEventSink::write(const std::vector<const EventBatch*>& batches,
                                std::vector<WriteCounts>& counts, std::string& error) {
    counts.assign(batches.size(), {});
    if (!m_open && !open(error)) return false;
    std::string rows;
    std::unordered_set<std::string_view> seen;
    for (size_t b = 0; b < batches.size(); ++b) {
        for (const store::EventRecord& e : *batches[b]) {
            if (!seen.insert(e.eventId).second) {
                ++counts[b].duplicates;
                continue;
            }
            ++counts[b].accepted;
            appendRow(rows, e);
        }
    }
    if (rows.empty()) return true;
    // Listing the columns makes the server compute day; a Distributed table answers only once
    // every shard holds its rows.
    const std::string insert =
        "INSERT INTO " + m_client->database() + ".events (" + store::columnList() + ") FORMAT JSONEachRow";
    const auto answer = m_client->execute(insert, rows, "insert_distributed_sync=1");
    if (!answer.ok) {
        error = "insert failed: " + errorCode(answer);
        counts.assign(batches.size(), {});
        // The table may be gone with its server; make sure of it before the next write.
        m_open = false;
        return false;
    }
    return true;
}

std::string ClickHouseEventSink::describe() const {
    return "ClickHouse " + m_client->maskedUrl() + " (database " + m_client->database() + ")";
}

} // namespace ghost::services::collector

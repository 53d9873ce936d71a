/*
 * Turns the leading rows of a list into one JSON text, joined from separately serialized pieces: a
 * head without its closing brace, the events, then "]}". Serializing each event on its own gives
 * its exact size before it is added. The rows' text passes through validUtf8 first, because the
 * JSON library's dump throws on invalid UTF-8.
 */
#include "sdk/bridge/UploadBatch.h"

#include <nlohmann/json.hpp>

namespace Tarn::bridge {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* REPLACEMENT = "\xEF\xBF\xBD";

/// Length of the valid UTF-8 sequence at text[at], or 0 when the byte there starts none.
size_t sequenceLength(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // The bounds of the second byte rule out overlong forms, surrogates and values past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 would spell the
        // surrogate U+D800; both fail on their second byte.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below: a sequence cut off by the end of the text counts as
    // invalid.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

std::string textOf(const OptString& value) {
    return UploadBatch::validUtf8(value.value_or(std::string()));
}

std::string eventJson(const EventStore::Event& row, const std::string& installId) {
    Json event;
    // Built from stored values only, so a row sent again carries the same id; the collector checks
    // it against install_id and seq.
    event["id"] = installId + "-" + std::to_string(row.id);
    event["seq"] = row.id;
    event["run"] = row.run;
    event["utc_ms"] = row.utcMs;
    event["local_time"] = UploadBatch::validUtf8(row.time);
    event["vendor"] = textOf(row.vendor);
    event["name"] = textOf(row.name);
    event["params"] = textOf(row.params);
    return event.dump();
}

std::string headJson(const UploadBatch::Sender& sender, const std::string& version) {
    Json head;
    head["schema"] = UploadBatch::SCHEMA;
    head["install_id"] = sender.installId;
    head["app"] = UploadBatch::validUtf8(sender.app);
    head["version"] = UploadBatch::validUtf8(version);
    std::string text = head.dump();
    text.pop_back(); // the closing brace; the events array follows
    return text + ",\"events\":[";
}

} // namespace

std::string UploadBatch::validUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = sequenceLength(text, at);
        if (length == 0) {
            out += REPLACEMENT;
            // Only one byte is skipped, so the next one is judged afresh: E2 82 at the end of a
            // text gives two replacements, growing from 2 bytes to 6.
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

bool UploadBatch::fitsCollector(const EventStore::Event& row) {
    // Measured after the repair, since a bad byte grows to three: a name of 50 bad bytes counts as
    // 150 and is over the limit.
    return textOf(row.name).size() <= MAX_NAME_BYTES && textOf(row.params).size() <= MAX_PARAMS_BYTES;
}

UploadBatch UploadBatch::build(const std::vector<EventStore::Event>& rows, const Sender& sender,
                               size_t maxBytes) {
    UploadBatch batch;
    if (rows.empty()) return batch;
    const auto versionOf = [&](const EventStore::Event& row) {
        return row.version.empty() ? sender.version : row.version;
    };
    const std::string version = versionOf(rows.front());
    std::string body = headJson(sender, version);
    static constexpr size_t CLOSING = 2; // "]}"
    for (const auto& row : rows) {
        // The head names a single version, so the first row of another version ends the batch,
        // even if later rows match again.
        if (batch.count == MAX_EVENTS || versionOf(row) != version) break;
        const std::string event = eventJson(row, sender.installId);
        const size_t separator = batch.count == 0 ? 0 : 1;
        // The first row always goes: a row that fits the collector fits a batch on its own.
        if (batch.count > 0 && body.size() + separator + event.size() + CLOSING > maxBytes) break;
        if (separator) body += ',';
        body += event;
        if (batch.count == 0) batch.firstId = row.id;
        batch.lastId = row.id;
        ++batch.count;
    }
    batch.json = body + "]}";
    return batch;
}

} // namespace Tarn::bridge

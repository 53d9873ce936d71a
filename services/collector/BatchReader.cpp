#include "services/collector/BatchReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <limits>

#include "services/collector/Gzip.h"
#include "services/collector/Signature.h"

namespace ghost::services::collector {

namespace {

using nlohmann::json;

constexpr size_t INSTALL_ID_HEX = 32;

BatchVerdict refuse(int status, std::string reason) {
    BatchVerdict verdict;
    verdict.status = status;
    verdict.reason = std::move(reason);
    return verdict;
}

bool isHex(std::string_view text) {
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
    return true;
}

/// Reads one field of an object into out; an empty reason means it was fit.
class FieldReader {
public:
    FieldReader(const json& object, std::string place) : m_object(object), m_place(std::move(place)) {}

    bool text(const char* key, std::string& out, size_t maxBytes, bool nonEmpty) {
        const json* value = find(key);
        if (value == nullptr) return false;
        if (!value->is_string()) return fail(key, "must be text");
        const auto& text = value->get_ref<const std::string&>();
        if (text.size() > maxBytes) return fail(key, "is longer than " + std::to_string(maxBytes) + " bytes");
        if (nonEmpty && text.empty()) return fail(key, "is empty");
        out = text;
        return true;
    }

    bool integer(const char* key, int64_t& out) {
        const json* value = find(key);
        if (value == nullptr) return false;
        if (value->is_number_unsigned()) {
            if (value->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return fail(key, "is out of range");
            out = static_cast<int64_t>(value->get<uint64_t>());
            return true;
        }
        if (!value->is_number_integer()) return fail(key, "must be a whole number");
        out = value->get<int64_t>();
        return true;
    }

    bool unsignedInteger(const char* key, uint64_t& out) {
        const json* value = find(key);
        if (value == nullptr) return false;
        if (!value->is_number_unsigned()) return fail(key, "must be a whole number from 0");
        out = value->get<uint64_t>();
        return true;
    }

    const std::string& reason() const { return m_reason; }
    bool fail(const char* key, const std::string& what) {
        if (m_reason.empty()) m_reason = m_place + key + " " + what;
        return false;
    }

private:
    const json* find(const char* key) {
        const auto it = m_object.find(key);
        if (it == m_object.end()) {
            if (m_reason.empty()) m_reason = "missing field " + m_place + key;
            return nullptr;
        }
        return &*it;
    }

    const json& m_object;
    std::string m_place;
    std::string m_reason;
};

} // namespace

BatchReader::BatchReader(std::string key, BatchLimits limits) : m_key(std::move(key)), m_limits(limits) {}

BatchVerdict BatchReader::read(std::string_view signatureHeader, std::string_view contentEncoding,
                               std::string_view body, int64_t receivedMs) const {
    if (body.size() > m_limits.maxBodyBytes)
        return refuse(413, "body over " + std::to_string(m_limits.maxBodyBytes) + " bytes");
    // Before anything reads the body: unsigned bytes are never inflated or parsed.
    if (signatureHeader.empty()) return refuse(401, "missing signature");
    if (!Signature::verify(m_key, body, signatureHeader)) return refuse(401, "bad signature");
    if (contentEncoding != "gzip") return refuse(400, "Content-Encoding must be gzip");
    std::string inflated;
    switch (Gzip::inflate(body, inflated, m_limits.maxInflatedBytes, m_limits.maxRatio,
                          m_limits.ratioFloorBytes)) {
    case Gzip::Result::Ok:
        break;
    case Gzip::Result::Malformed:
        return refuse(400, "body is not gzip");
    case Gzip::Result::Truncated:
        return refuse(400, "gzip body is truncated");
    case Gzip::Result::TooLarge:
        return refuse(413, "body inflates past the limit");
    }
    return parse(inflated, receivedMs);
}

BatchVerdict BatchReader::parse(std::string_view text, int64_t receivedMs) const {
    if (!isUtf8(text)) return refuse(400, "body is not valid UTF-8");
    if (nestingDepth(text) > m_limits.maxDepth) return refuse(400, "JSON nested too deeply");
    const json batch = json::parse(text, nullptr, false);
    if (batch.is_discarded()) return refuse(400, "body is not JSON");
    if (!batch.is_object()) return refuse(400, "the batch must be a JSON object");

    FieldReader top(batch, "");
    int64_t schema = 0;
    std::string installId;
    std::string app;
    std::string version;
    if (!top.integer("schema", schema)) return refuse(400, top.reason());
    if (schema != 1) return refuse(400, "schema must be 1");
    if (!top.text("install_id", installId, INSTALL_ID_HEX, true)) return refuse(400, top.reason());
    if (installId.size() != INSTALL_ID_HEX || !isHex(installId))
        return refuse(400, "install_id must be 32 hex digits");
    if (!top.text("app", app, m_limits.maxTextBytes, true) ||
        !top.text("version", version, m_limits.maxTextBytes, false))
        return refuse(400, top.reason());
    const auto events = batch.find("events");
    if (events == batch.end()) return refuse(400, "missing field events");
    if (!events->is_array()) return refuse(400, "events must be an array");
    if (events->size() > m_limits.maxEvents)
        return refuse(400, "more than " + std::to_string(m_limits.maxEvents) + " events");

    BatchVerdict verdict;
    verdict.events.reserve(events->size());
    for (size_t i = 0; i < events->size(); ++i) {
        const json& event = (*events)[i];
        const std::string place = "events[" + std::to_string(i) + "].";
        if (!event.is_object()) return refuse(400, "events[" + std::to_string(i) + "] must be an object");
        FieldReader field(event, place);
        store::EventRecord record;
        // The id is the install id, '-', and the decimal seq: at most 32 + 1 + 20 bytes.
        if (!field.text("id", record.eventId, INSTALL_ID_HEX + 21, true) ||
            !field.unsignedInteger("seq", record.seq) || !field.integer("run", record.run) ||
            !field.integer("utc_ms", record.utcMs) ||
            !field.text("local_time", record.localTime, m_limits.maxTextBytes, false) ||
            !field.text("vendor", record.vendor, m_limits.maxTextBytes, false) ||
            !field.text("name", record.name, m_limits.maxNameBytes, true) ||
            !field.text("params", record.params, m_limits.maxParamsBytes, false))
            return refuse(400, field.reason());
        if (record.eventId != installId + "-" + std::to_string(record.seq))
            return refuse(400, place + "id must be install_id-seq");
        record.installId = installId;
        record.app = app;
        record.version = version;
        record.receivedMs = receivedMs;
        verdict.events.push_back(std::move(record));
    }
    return verdict;
}

bool BatchReader::isUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t point = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            point = (point << 6) | (next & 0x3Fu);
        }
        const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
        if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

size_t BatchReader::nestingDepth(std::string_view json) {
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

} // namespace ghost::services::collector

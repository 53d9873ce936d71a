/*
 * Turns a signed gzip body into event records, or into a status and a single reason. The stages
 * run from cheap to costly: size, signature, encoding, inflating, UTF-8, JSON, then the fields.
 * BatchSax collects known fields while the parser runs and stops at the depth and event limits;
 * FieldReader then checks kinds and lengths and moves the text into the records. One unfit event
 * refuses the whole batch, so a caller gets all the events or none.
 */
#include "services/collector/BatchReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

#include "services/collector/Gzip.h"
#include "services/collector/Signature.h"

namespace ghost::services::collector {

namespace {

using nlohmann::json;

constexpr size_t INSTALL_ID_HEX = 32;

// Starts from a fresh verdict, so a refusal carries no events, even those already read from the
// same batch.
BatchVerdict refuse(int status, std::string reason) {
    BatchVerdict verdict;
    verdict.status = status;
    verdict.reason = std::move(reason);
    return verdict;
}

// True for an empty text and for capital digits; the caller checks the length itself.
bool isHex(std::string_view text) {
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
    return true;
}

/// A JSON value the batch may hold in a field, as the parser met it.
struct Scalar {
    // Absent is the starting kind, so a field that was never met reads as missing. Other marks a
    // known field that held an object or an array.
    enum class Kind { Absent, Text, Unsigned, Signed, Other };
    Kind kind = Kind::Absent;
    std::string text;
    uint64_t unsignedValue = 0;
    int64_t signedValue = 0;
};

// The order must match EVENT_KEYS, since an index found there is used directly as an EventField;
// EVENT_FIELDS comes last and is the count.
enum EventField { ID, SEQ, RUN, UTC_MS, LOCAL_TIME, VENDOR, NAME, PARAMS, EVENT_FIELDS };
constexpr std::array<const char*, EVENT_FIELDS> EVENT_KEYS = {"id",         "seq",    "run",  "utc_ms",
                                                              "local_time", "vendor", "name", "params"};
enum TopField { SCHEMA, INSTALL_ID, APP, VERSION, TOP_FIELDS };
constexpr std::array<const char*, TOP_FIELDS> TOP_KEYS = {"schema", "install_id", "app", "version"};

enum class EventsKind { Absent, Array, Other };

struct EventFields {
    bool isObject = false;
    std::array<Scalar, EVENT_FIELDS> fields;
};

template <size_t N> int indexOf(const std::array<const char*, N>& keys, const std::string& key) {
    for (size_t i = 0; i < N; ++i)
        if (key == keys[i]) return static_cast<int>(i);
    return -1;
}

/// Takes the parser's events straight into the fields the batch needs, without building the
/// document: unknown fields are skipped, and the parse stops at the first limit passed.
// The method names are the parser's SAX interface, not ours.
// NOLINTBEGIN(readability-identifier-naming)
class BatchSax {
public:
    BatchSax(size_t maxDepth, size_t maxEvents) : m_maxDepth(maxDepth), m_maxEvents(maxEvents) {}

    // An empty Scalar has the kind Absent, so a null, a boolean or a float in a known field is
    // later reported as a missing field.
    bool null() { return scalar({}); }
    bool boolean(bool) { return scalar({}); }
    // The parser calls this for whole numbers with a minus sign; the others arrive in
    // number_unsigned.
    bool number_integer(json::number_integer_t value) {
        Scalar s;
        s.kind = Scalar::Kind::Signed;
        s.signedValue = value;
        return scalar(std::move(s));
    }
    bool number_unsigned(json::number_unsigned_t value) {
        Scalar s;
        s.kind = Scalar::Kind::Unsigned;
        s.unsignedValue = value;
        return scalar(std::move(s));
    }
    // Whole numbers too large for 64 bits also arrive here, as the parser falls back to floating
    // point for them.
    bool number_float(json::number_float_t, const json::string_t&) { return scalar({}); }
    bool string(json::string_t& value) {
        Scalar s;
        s.kind = Scalar::Kind::Text;
        s.text = std::move(value);
        return scalar(std::move(s));
    }
    bool binary(json::binary_t&) { return scalar({}); }
    bool key(json::string_t& key) {
        // Depth 1 is inside the batch object, 2 inside the events array and 3 inside one event.
        // Keys at other depths change nothing, so a "name" nested deeper is not taken for the
        // event's own.
        if (m_depth == 1) {
            m_topKey = indexOf(TOP_KEYS, key);
            m_eventsKey = key == "events";
        } else if (m_depth == 3 && m_inEvents) {
            m_eventKey = indexOf(EVENT_KEYS, key);
        }
        return true;
    }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        // A reason that is already set is kept, so a limit is not reported as bad JSON.
        if (m_reason.empty()) m_reason = "body is not JSON";
        return false;
    }
    // NOLINTEND(readability-identifier-naming)

    std::string m_reason;
    bool m_rootIsObject = false;
    std::array<Scalar, TOP_FIELDS> m_top;
    EventsKind m_eventsKind = EventsKind::Absent;
    std::vector<EventFields> m_events;

private:
    /// A scalar at the current place: a known field takes it, anything else passes.
    bool scalar(Scalar value) {
        if (m_depth == 0) return true; // a root that is not an object; refused afterwards
        if (m_depth == 1) {
            if (m_eventsKey) m_eventsKind = EventsKind::Other;
            // A key that appears twice keeps its last value.
            if (m_topKey >= 0) m_top[static_cast<size_t>(m_topKey)] = std::move(value);
            return true;
        }
        // A bare value among the events still takes a slot, so the indexes in reasons match the
        // batch; parse refuses it as not an object.
        if (m_depth == 2 && m_inEvents) return addEvent(false);
        if (m_depth == 3 && m_inEvents && m_eventObject && m_eventKey >= 0)
            m_events.back().fields[static_cast<size_t>(m_eventKey)] = std::move(value);
        return true;
    }

    bool open(bool object) {
        // Counts the new level before comparing: with a limit of 8, the eighth level opens and the
        // ninth stops the parse.
        if (++m_depth > m_maxDepth) {
            m_reason = "JSON nested too deeply";
            return false;
        }
        if (m_depth == 1) {
            m_rootIsObject = object;
        } else if (m_depth == 2) {
            // A known field that holds an object or an array is of the wrong kind.
            if (m_topKey >= 0) m_top[static_cast<size_t>(m_topKey)].kind = Scalar::Kind::Other;
            if (m_eventsKey) {
                m_eventsKind = object ? EventsKind::Other : EventsKind::Array;
                // Set only for an array in the root object, so the event branches at depths 3 and
                // 4 stay off for other fields' contents.
                m_inEvents = !object && m_rootIsObject;
            }
        } else if (m_depth == 3 && m_inEvents) {
            m_eventObject = object;
            // Forgets the previous event's last key, which would otherwise still be current when
            // this event starts.
            m_eventKey = -1;
            return addEvent(object);
        } else if (m_depth == 4 && m_inEvents && m_eventObject && m_eventKey >= 0) {
            m_events.back().fields[static_cast<size_t>(m_eventKey)].kind = Scalar::Kind::Other;
        }
        return true;
    }

    bool close() {
        // m_depth still names the level being closed here, so the flags must be cleared before it
        // is lowered.
        if (m_depth == 2) m_inEvents = false;
        if (m_depth == 3) m_eventObject = false;
        --m_depth;
        return true;
    }

    bool addEvent(bool isObject) {
        // Checked before adding, so memory stays bounded: with a limit of 1000, the 1001st event
        // ends the parse.
        if (m_events.size() >= m_maxEvents) {
            m_reason = "more than " + std::to_string(m_maxEvents) + " events";
            return false;
        }
        m_events.emplace_back().isObject = isObject;
        return true;
    }

    size_t m_maxDepth;
    size_t m_maxEvents;
    size_t m_depth = 0;
    int m_topKey = -1;
    bool m_eventsKey = false;
    bool m_inEvents = false;
    bool m_eventObject = false;
    int m_eventKey = -1;
};

/// Reads the fields the parser collected, in order; the first unfit one gives the reason.
class FieldReader {
public:
    // place is put in front of the key in each reason: "events[3]." and "name" give
    // "events[3].name is empty".
    explicit FieldReader(std::string place) : m_place(std::move(place)) {}

    bool text(Scalar& value, const char* key, std::string& out, size_t maxBytes, bool nonEmpty) {
        if (!present(value, key)) return false;
        if (value.kind != Scalar::Kind::Text) return fail(key, "must be text");
        if (value.text.size() > maxBytes)
            return fail(key, "is longer than " + std::to_string(maxBytes) + " bytes");
        if (nonEmpty && value.text.empty()) return fail(key, "is empty");
        // Moves the text out of the parser's storage, so a field can be read only once; on failure
        // out is left as it was.
        out = std::move(value.text);
        return true;
    }

    bool integer(const Scalar& value, const char* key, int64_t& out) {
        if (!present(value, key)) return false;
        if (value.kind == Scalar::Kind::Unsigned) {
            // The parser delivers non-negative numbers as unsigned, so 9223372036854775808, one
            // past the int64_t maximum, is refused here instead of turning negative in the cast.
            if (value.unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return fail(key, "is out of range");
            out = static_cast<int64_t>(value.unsignedValue);
            return true;
        }
        if (value.kind != Scalar::Kind::Signed) return fail(key, "must be a whole number");
        out = value.signedValue;
        return true;
    }

    bool unsignedInteger(const Scalar& value, const char* key, uint64_t& out) {
        if (!present(value, key)) return false;
        // A value such as -1 comes as Signed and is refused here.
        if (value.kind != Scalar::Kind::Unsigned) return fail(key, "must be a whole number from 0");
        out = value.unsignedValue;
        return true;
    }

    const std::string& reason() const { return m_reason; }

private:
    bool present(const Scalar& value, const char* key) {
        if (value.kind != Scalar::Kind::Absent) return true;
        if (m_reason.empty()) m_reason = "missing field " + m_place + key;
        return false;
    }
    bool fail(const char* key, const std::string& what) {
        if (m_reason.empty()) m_reason = m_place + key + " " + what;
        return false;
    }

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
    // An exact comparison, so "GZIP" is refused too. It follows the signature check, so an
    // unsigned request gets 401 whatever its encoding.
    if (contentEncoding != "gzip") return refuse(400, "Content-Encoding must be gzip");
    std::string inflated;
    // With the default limits, a body of 20,000 bytes may inflate to 2,000,000, a hundred times
    // its size. One of 5,000 may still reach the floor of 1,048,576, and none may pass 8 MiB.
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
    BatchSax sax(m_limits.maxDepth, m_limits.maxEvents);
    // The last argument makes the parser strict: anything but whitespace after the batch is an
    // error. On false a reason is set, either by a limit or by parse_error.
    if (!json::sax_parse(text, &sax, json::input_format_t::json, true)) return refuse(400, sax.m_reason);
    if (!sax.m_rootIsObject) return refuse(400, "the batch must be a JSON object");

    FieldReader top("");
    int64_t schema = 0;
    std::string installId;
    std::string app;
    std::string version;
    // The schema is judged before the other fields, so a batch of another schema gets that reason
    // and not one about a field.
    if (!top.integer(sax.m_top[SCHEMA], "schema", schema)) return refuse(400, top.reason());
    if (schema != 1) return refuse(400, "schema must be 1");
    if (!top.text(sax.m_top[INSTALL_ID], "install_id", installId, INSTALL_ID_HEX, true))
        return refuse(400, top.reason());
    // text has already refused anything longer than 32 bytes or empty; this catches shorter ids
    // and other characters.
    if (installId.size() != INSTALL_ID_HEX || !isHex(installId))
        return refuse(400, "install_id must be 32 hex digits");
    // app must not be empty, while version may be; both must be present.
    if (!top.text(sax.m_top[APP], "app", app, m_limits.maxTextBytes, true) ||
        !top.text(sax.m_top[VERSION], "version", version, m_limits.maxTextBytes, false))
        return refuse(400, top.reason());
    if (sax.m_eventsKind == EventsKind::Absent) return refuse(400, "missing field events");
    if (sax.m_eventsKind != EventsKind::Array) return refuse(400, "events must be an array");

    BatchVerdict verdict;
    verdict.events.reserve(sax.m_events.size());
    for (size_t i = 0; i < sax.m_events.size(); ++i) {
        auto& event = sax.m_events[i];
        const std::string place = "events[" + std::to_string(i) + "].";
        if (!event.isObject) return refuse(400, "events[" + std::to_string(i) + "] must be an object");
        FieldReader field(place);
        auto& f = event.fields;
        store::EventRecord record;
        // The id is the install id, '-', and the decimal seq: at most 32 + 1 + 20 bytes.
        if (!field.text(f[ID], "id", record.eventId, INSTALL_ID_HEX + 21, true) ||
            !field.unsignedInteger(f[SEQ], "seq", record.seq) || !field.integer(f[RUN], "run", record.run) ||
            !field.integer(f[UTC_MS], "utc_ms", record.utcMs) ||
            !field.text(f[LOCAL_TIME], "local_time", record.localTime, m_limits.maxTextBytes, false) ||
            !field.text(f[VENDOR], "vendor", record.vendor, m_limits.maxTextBytes, false) ||
            !field.text(f[NAME], "name", record.name, m_limits.maxNameBytes, true) ||
            !field.text(f[PARAMS], "params", record.params, m_limits.maxParamsBytes, false))
            return refuse(400, field.reason());
        const std::string seq = std::to_string(record.seq);
        // The size is compared first, which keeps the index and the offset below within the id.
        // For seq 42 the id must have 32 + 1 + 2 = 35 bytes. As seq is printed anew, an id ending
        // in "-042" is refused.
        if (record.eventId.size() != installId.size() + 1 + seq.size() ||
            record.eventId.compare(0, installId.size(), installId) != 0 ||
            record.eventId[installId.size()] != '-' ||
            record.eventId.compare(installId.size() + 1, seq.size(), seq) != 0)
            return refuse(400, place + "id must be install_id-seq");
        // The batch names these once, so each record gets its own copy.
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
        // C0 and C1 are left out because they could only start overlong two-byte forms; that is
        // why the overlong test below covers just lengths 3 and 4.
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
        // Must precede the loop, which would otherwise read past the end when the last sequence is
        // cut short.
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the
            // euro sign.
            point = (point << 6) | (next & 0x3Fu);
        }
        const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
        // The lead byte alone does not settle the range: F4 90 80 80 passes the checks above but
        // decodes to 0x110000, and ED A0 80 to the surrogate 0xD800.
        if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

} // namespace ghost::services::collector

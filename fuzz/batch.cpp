// Reads arbitrary bytes as a batch's JSON, and the same bytes gzipped and signed as they would
// come off the wire: every answer is 200, 400 or 413, and a 200 holds only events fit to store.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "services/collector/BatchReader.h"
#include "services/collector/Gzip.h"
#include "services/collector/Signature.h"

namespace {

using ghost::fuzz::require;
using ghost::services::collector::BatchVerdict;

void checkVerdict(const BatchVerdict& verdict, const ghost::services::collector::BatchLimits& limits) {
    require(verdict.status == 200 || verdict.status == 400 || verdict.status == 413);
    require((verdict.status == 200) == verdict.reason.empty());
    if (verdict.status != 200) {
        require(verdict.events.empty());
        return;
    }
    require(verdict.events.size() <= limits.maxEvents);
    for (const auto& e : verdict.events) {
        require(e.installId.size() == 32);
        require(e.eventId == e.installId + "-" + std::to_string(e.seq));
        require(!e.name.empty() && e.name.size() <= limits.maxNameBytes);
        require(e.params.size() <= limits.maxParamsBytes);
        require(!e.app.empty() && e.app.size() <= limits.maxTextBytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ghost::fuzz::quietLog();
    static const ghost::services::collector::BatchReader reader("fuzz-key");
    const auto text = ghost::fuzz::textOf(data, size);
    checkVerdict(reader.parse(text, 0), reader.limits());

    using ghost::services::collector::Gzip;
    using ghost::services::collector::Signature;
    const std::string body = Gzip::deflate(text);
    const BatchVerdict wired = reader.read(Signature::sign("fuzz-key", body), "gzip", body, 0);
    checkVerdict(wired, reader.limits());
    // The raw bytes as the body, signed: anything but gzip is refused, never inflated past a limit.
    const BatchVerdict raw = reader.read(Signature::sign("fuzz-key", text), "gzip", text, 0);
    require(raw.status == 200 || raw.status == 400 || raw.status == 413);
    return 0;
}

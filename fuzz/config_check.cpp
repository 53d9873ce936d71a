// Feeds arbitrary text to the configuration checker as both kinds: it never throws or crashes,
// and every problem it reports has a place and a message.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "sdk/ConfigCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = ghost::fuzz::textOf(data, size);
    for (const auto kind : {Tarn::ConfigKind::Global, Tarn::ConfigKind::Advertising}) {
        for (const auto& problem : Tarn::ConfigCheck::check(kind, text))
            ghost::fuzz::require(!problem.place.empty() && !problem.message.empty());
    }
    (void)Tarn::ConfigCheck::kindOf("config.json", text);
    return 0;
}

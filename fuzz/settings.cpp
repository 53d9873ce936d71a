// Writes arbitrary text as the SDK's settings file and loads it: the address in force is
// either none or one that passes the address check, and a feedback address is always there.
#include <cstddef>
#include <cstdint>

#include "engine/Application.h"
#include "fuzz/FuzzSupport.h"
#include "sdk/SdkSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& engine = ghost::fuzz::engine();
    const auto folder = engine.engine().app().persistentDataPath();
    if (!ghost::writeFileAtomically(folder / Tarn::SdkSettings::FILE_NAME, ghost::fuzz::textOf(data, size)))
        return 0;

    Tarn::SdkSettings::load(folder);
    const auto& service = Tarn::SdkSettings::configService();
    ghost::fuzz::require(service.empty() || Tarn::SdkSettings::serviceAddressFault(service).empty());
    ghost::fuzz::require(!Tarn::SdkSettings::feedbackEmail().empty());
    return 0;
}

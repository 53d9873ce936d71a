// Feeds arbitrary text to the advertising configuration as a re-application over the packaged
// one, then drives every placement it built. Nothing may throw, crash or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "fuzz/FuzzSupport.h"
#include "networks/common/Driver.h"
#include "sdk/advertisement/AdvertManager.h"

using Tarn::advertisement::AdvertManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ghost::fuzz::engine();

    ghost::networks::useScript();
    AdvertManager* manager = AdvertManager::getInstance(std::string("fuzz"), std::string("fuzz"), false);
    if (manager == nullptr) __builtin_trap();

    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = ghost::parseJson(text, "fuzz");
    if (!parsed) return 0;
    const Tarn::Json& config = *parsed;
    const bool applied = manager->libInitByJConfig(config);
    if (applied && !config.is_object()) __builtin_trap();
    manager->libInitByJConfig(config); // a third application changes nothing

    for (const auto& [name, placement] : manager->placements()) {
        if (manager->getPlacement(name) != placement.get()) __builtin_trap();
        placement->isLoaded();
        placement->load({}, nullptr);
        placement->show({}, nullptr);
        placement->loadAndShow({}, nullptr);
        placement->hide();
        placement->close();
    }
    std::vector<std::string> permissions;
    manager->getNeededPermissionByAdSource(text, permissions);

    // Back to a process without a manager, so every input starts from the packaged set.
    ghost::ProcessState::resetAll();
    ghost::Log::clearSinks();
    return 0;
}

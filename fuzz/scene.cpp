// Writes arbitrary text as a scene file and loads it the way a scene does, then reads fields
// of every kind, from the loaded data and from a copy of it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "engine/Application.h"
#include "fuzz/FuzzSupport.h"
#include "game/SceneData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& engine = ghost::fuzz::engine();
    static const auto file = [&] {
        const auto folder = engine.engine().app().streamingAssetsPath() / "scenes";
        return folder / "fuzz.json";
    }();
    if (!ghost::writeFileAtomically(file, ghost::fuzz::textOf(data, size))) return 0;

    const auto scene = ghost::game::SceneData::load("fuzz");
    const auto copy = scene;
    for (const char* key : {"speed", "title", "start", "count", ""}) {
        (void)copy.getInt(key, 1);
        ghost::fuzz::require(std::isfinite(copy.getFloat(key, 1.0f)));
        (void)copy.getString(key, "x");
        const auto v = copy.getVec3(key, {});
        ghost::fuzz::require(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
    return 0;
}

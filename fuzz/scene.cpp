// Writes arbitrary text as a scene file and loads it the way a scene does, then reads fields
// of every kind, from the loaded data and from a copy of it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/Application.h"
#include "fuzz/FuzzSupport.h"
#include "game/SceneData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A raw asset folder of its own (the default one is the repository's), kept for the whole
    // run and removed at its end.
    static const std::filesystem::path* folder = [] {
        const auto* made = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                                     ("ghost-fuzz-scene-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*made / "scenes");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        });
        return made;
    }();
    static const auto engine = [] {
        ghost::testing::HeadlessOptions options;
        options.assetsDir = *folder;
        auto made = std::make_unique<ghost::testing::HeadlessEngine>(options);
        ghost::Log::clearSinks();
        return made;
    }();
    (void)engine;
    if (!ghost::writeFileAtomically(*folder / "scenes" / "fuzz.json", ghost::fuzz::textOf(data, size)))
        return 0;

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

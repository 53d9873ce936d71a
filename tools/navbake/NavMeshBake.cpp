// ghost_navbake ASSETS OUT: bakes the navigation mesh of every level in ASSETS/levels into OUT,
// as the files NavMeshCache reads, so that no shipped level builds its mesh in a frame. Each
// level is put into the scene "Game" as the game does, so the geometry and settings, and with
// them the files' keys, are those the game asks for. Files in OUT from earlier bakes that no
// level uses any more are removed.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavMeshSurface.h"
#include "game/GameManager.h"
#include "game/LevelData.h"
#include "game/Scenes.h"

namespace {

using namespace ghost;

/// Only what went wrong reaches the build's output.
class ProblemSink final : public LogSink {
public:
    void write(Severity severity, std::string_view line) override {
        if (severity != Severity::Message) std::cerr << "ghost_navbake: " << line << '\n';
    }
};

int bake(const std::filesystem::path& assets, const std::filesystem::path& out) {
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    // The engine's preferences live in a scratch folder beside the output, removed at the end.
    std::filesystem::path scratch = out;
    scratch += ".work";
    std::filesystem::remove_all(scratch, ec);
    const size_t count = game::loadLevels(assets / "levels").size();
    std::set<std::string> baked;
    {
        EngineOptions options;
        options.app.assetsDir = assets;
        options.app.resourcesDir = assets;
        options.app.dataDir = scratch;
        options.app.identifier = "com.moltrix.ghost.navbake";
        options.fixedDeltaTime = 1.0 / 60.0;
        Engine engine(std::move(options));
        game::registerScenes(engine);
        // A fresh cache folder for each level would only rebuild what memory already holds.
        NavMeshCache cache(out);
        for (size_t i = 0; i < count; ++i) {
            engine.preferences().setInt(game::GameManager::LEVEL_KEY, static_cast<int32_t>(i));
            engine.loadSceneNow("Game");
            NavMeshSurface* surface =
                game::GameManager::instance ? game::GameManager::instance->meshSurface.get() : nullptr;
            if (!surface) {
                std::cerr << "ghost_navbake: level " << i << " has no navigation surface\n";
                return EXIT_FAILURE;
            }
            const auto boxes = surface->collectGeometry();
            NavStatus status;
            if (!cache.obtain(boxes, surface->settings(), status)) {
                std::cerr << "ghost_navbake: level " << i << ": " << status.message << '\n';
                return EXIT_FAILURE;
            }
            baked.insert(NavMeshCache::fileNameFor(boxes, surface->settings()));
        }
    }
    std::filesystem::remove_all(scratch, ec);
    for (const auto& entry : std::filesystem::directory_iterator(out, ec))
        if (!baked.count(entry.path().filename().string())) std::filesystem::remove_all(entry.path(), ec);
    return baked.empty() ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: ghost_navbake ASSETS OUT\n";
        return 2;
    }
    Log::clearSinks();
    Log::addSink(std::make_shared<ProblemSink>());
    const int status = bake(argv[1], argv[2]);
    Log::clearSinks();
    return status;
}

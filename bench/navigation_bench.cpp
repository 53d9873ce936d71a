// Navigation and physics of a level: building the navigation mesh of a 40 x 40 m level with
// a dozen obstacles, one path query across it, and one frame of overlap tests.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "testing/HeadlessEngine.h"

namespace {

using ghost::NavBox;
using ghost::Vec3;

std::vector<NavBox> level40() {
    std::vector<NavBox> boxes{{{0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f}, 0.0f, true}};
    // Twelve obstacles of mixed sizes and turns, spread over a 4 x 3 grid.
    for (int i = 0; i < 12; ++i) {
        float x = -15.0f + 10.0f * static_cast<float>(i % 4);
        float z = -12.0f + 12.0f * static_cast<float>(i / 4);
        float w = 2.0f + static_cast<float>(i % 3);
        float d = 1.0f + static_cast<float>((i * 7) % 5);
        boxes.push_back({{x, 1.0f, z}, {w, 2.0f, d}, 15.0f * static_cast<float>(i % 4), false});
    }
    return boxes;
}

void BM_NavMeshBuild40x40(benchmark::State& state) {
    const auto boxes = level40();
    ghost::NavBuildSettings settings;
    size_t polygons = 0;
    for (auto _ : state) {
        ghost::NavStatus status;
        auto mesh = ghost::NavMesh::build(boxes, settings, status);
        if (!mesh) {
            state.SkipWithError("build failed");
            return;
        }
        polygons = mesh->polygonCount();
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["polygons"] = static_cast<double>(polygons);
}
BENCHMARK(BM_NavMeshBuild40x40)->Unit(benchmark::kMillisecond);

void BM_NavPathAcrossLevel(benchmark::State& state) {
    ghost::NavStatus status;
    auto mesh = ghost::NavMesh::build(level40(), {}, status);
    if (!mesh) {
        state.SkipWithError("build failed");
        return;
    }
    std::vector<Vec3> corners;
    for (auto _ : state) {
        mesh->findPath({-19.0f, 0.0f, -19.0f}, {19.0f, 0.0f, 19.0f}, corners);
        benchmark::DoNotOptimize(corners.data());
    }
    state.counters["corners"] = static_cast<double>(corners.size());
}
BENCHMARK(BM_NavPathAcrossLevel)->Unit(benchmark::kMicrosecond);

void BM_PhysicsOverlapFrame(benchmark::State& state) {
    ghost::testing::resetProcessState();
    auto h = std::make_unique<ghost::testing::HeadlessEngine>();
    ghost::Log::clearSinks();
    ghost::Engine& engine = h->engine();
    int colliders = 0;
    auto add = [&](const char* name, Vec3 at) -> ghost::GameObject& {
        ghost::GameObject& o = engine.createObject(name);
        o.transform().setPosition(at);
        ++colliders;
        return o;
    };
    add("ground", {0.0f, -0.5f, 0.0f})
        .addComponent<ghost::BoxCollider>(Vec3{40.0f, 1.0f, 40.0f})
        .setTrigger(false);
    for (const NavBox& b : level40())
        if (!b.walkable) add("obstacle", b.center).addComponent<ghost::BoxCollider>(b.size).setTrigger(false);
    add("ghost", {0.0f, 0.5f, 0.0f}).addComponent<ghost::SphereCollider>(0.5f);
    for (int i = 0; i < 8; ++i) {
        ghost::GameObject& hunter = add("hunter", {-14.0f + 4.0f * static_cast<float>(i), 0.5f, 6.0f});
        hunter.addComponent<ghost::SphereCollider>(0.5f);
        engine.createObject("radar", &hunter).addComponent<ghost::SectorCollider>(5.0f, 60.0f);
        ++colliders;
    }
    for (int i = 0; i < 20; ++i)
        add("coin", {-19.0f + 2.0f * static_cast<float>(i), 0.5f, -8.0f})
            .addComponent<ghost::SphereCollider>(0.4f);
    auto& physics = ghost::PhysicsSystem::of(engine);
    for (auto _ : state)
        physics.update(engine);
    state.counters["colliders"] = colliders;
}
BENCHMARK(BM_PhysicsOverlapFrame)->Unit(benchmark::kMicrosecond);

} // namespace

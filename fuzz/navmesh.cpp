// Feeds arbitrary mesh files to the loader that reads the data folder's kept meshes and the
// baked ones in the assets. The first byte chooses what the rest is: a whole file (odd), or
// only the mesh bytes (even), framed as a file of this target's level whose size and checksum
// match them, so that the mesh library's own layout is what gets tried. A mesh the loader
// accepts must answer every query without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshCache.h"
#include "fuzz/FuzzSupport.h"

namespace {

using ghost::NavBox;
using ghost::Vec3;

const std::vector<NavBox>& level() {
    static const std::vector<NavBox> boxes{{{0.0f, -0.5f, 0.0f}, {12.0f, 1.0f, 12.0f}, 0.0f, true},
                                           {{0.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 6.0f}, 0.0f, false}};
    return boxes;
}

uint64_t fnv1a(const uint8_t* bytes, size_t size) {
    uint64_t h = 1469598103934665603ULL;
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ULL;
    }
    return h;
}

/// The start of a file the cache keeps for the target's level: magic, key size and key.
const std::string& framePrefix() {
    static const std::string prefix = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "fuzz-navmesh-XXXXXX").string();
        ghost::fuzz::require(::mkdtemp(folder.data()) != nullptr);
        ghost::NavMeshCache cache(folder);
        ghost::NavStatus status;
        ghost::fuzz::require(cache.obtain(level(), {}, status) != nullptr);
        const auto file = cache.fileFor(level(), {});
        const std::string bytes = ghost::readTextFile(file, 1 << 20).value_or("");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        ghost::NavMeshCache::clearMemory();
        uint32_t keySize = 0;
        ghost::fuzz::require(bytes.size() > 12);
        std::memcpy(&keySize, bytes.data() + 8, sizeof keySize);
        return bytes.substr(0, 12 + keySize);
    }();
    return prefix;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ghost::fuzz::quietLog();
    if (size == 0) return 0;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    std::string bytes;
    if (data[0] & 1) {
        bytes.assign(reinterpret_cast<const char*>(rest), restSize);
    } else {
        bytes = framePrefix();
        const uint64_t meshSize = restSize, checksum = fnv1a(rest, restSize);
        bytes.append(reinterpret_cast<const char*>(&meshSize), sizeof meshSize);
        bytes.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
        bytes.append(reinterpret_cast<const char*>(rest), restSize);
    }
    std::string why;
    const auto mesh = ghost::NavMeshCache::fromFileBytes(bytes, level(), {}, why);
    if (!mesh) {
        ghost::fuzz::require(!why.empty());
        return 0;
    }
    const Vec3 low = mesh->boundsMin(), high = mesh->boundsMax();
    const Vec3 middle{(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
    Vec3 onMesh;
    (void)mesh->nearestPoint(middle, onMesh);
    (void)mesh->nearestPoint({low.x - 1.0f, low.y, low.z - 1.0f}, onMesh, 3.0f);
    std::vector<Vec3> corners;
    (void)mesh->findPath(low, high, corners);
    (void)mesh->findPath({low.x, middle.y, high.z}, {high.x, middle.y, low.z}, corners);
    (void)mesh->triangles();
    (void)mesh->polygonCount();
    return 0;
}

#pragma once

#include <string>
#include <utility>

namespace ghost {

enum class NavResult {
    Ok,
    NoMesh,      ///< no navigation mesh has been built (or the build failed)
    NoPath,      ///< start and goal are on the mesh, no path joins them
    OutOfMesh,   ///< a point is too far from the mesh to be placed on it
    BuildFailed, ///< the mesh could not be built from the given geometry
};

/// Outcome of a navigation request: a result and, when not Ok, a message for the log.
struct NavStatus {
    NavResult result = NavResult::Ok;
    std::string message;

    bool ok() const { return result == NavResult::Ok; }
    static NavStatus success() { return {}; }
    static NavStatus failure(NavResult result, std::string message) { return {result, std::move(message)}; }
};

} // namespace ghost

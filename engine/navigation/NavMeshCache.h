#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/navigation/NavMesh.h"

namespace ghost {

/// A mesh that NavMeshCache::obtainInBackground() may still be building on its own thread.
/// Main thread only; a job dropped unfinished waits for its build.
class NavMeshJob {
public:
    NavMeshJob() = default;
    /// Whether a mesh (or its build) is held.
    bool valid() const { return m_kept || m_build.valid(); }
    /// Whether take() would return at once.
    bool ready() const;
    /// The mesh, waiting for its build if that still runs, then kept in memory as obtain()
    /// keeps it; null, with status set, when the geometry gives no mesh. Once per job.
    std::shared_ptr<const NavMesh> take(NavStatus& status);

private:
    friend class NavMeshCache;
    struct Built {
        std::shared_ptr<const NavMesh> mesh;
        NavStatus status;
    };
    std::string m_key;
    std::shared_ptr<const NavMesh> m_kept;
    std::future<Built> m_build;
};

/// Levels are static data, so each level's mesh is built once and then loaded: meshes are
/// kept by their geometry and build settings, for the process in memory and across runs as
/// files in a folder (the data folder's "navmesh"). The shipped levels' meshes are baked when
/// the game is built, into a read-only folder of the same files (the assets' "navmesh").
/// A file that is corrupt, truncated or written by another build format is one warning line
/// and a fresh build that replaces it in the writable folder. Main thread only.
class NavMeshCache {
public:
    /// folder empty: memory only. baked empty: no baked meshes.
    explicit NavMeshCache(std::filesystem::path folder, std::filesystem::path baked = {});

    /// The mesh of boxes built with settings: from memory, else baked, else from the folder,
    /// else built now (and kept). Null, with status set, when the geometry gives no mesh.
    std::shared_ptr<const NavMesh> obtain(const std::vector<NavBox>& boxes, const NavBuildSettings& settings,
                                          NavStatus& status);
    /// As obtain(), but a mesh that must be built is built on a thread of its own (and its
    /// file written there), so the caller's frame goes on; a kept mesh is ready at once.
    NavMeshJob obtainInBackground(const std::vector<NavBox>& boxes, const NavBuildSettings& settings);

    /// The file name (in either folder) of the mesh of this geometry and these settings.
    static std::string fileNameFor(const std::vector<NavBox>& boxes, const NavBuildSettings& settings);
    /// The file that holds the mesh of this geometry and these settings.
    std::filesystem::path fileFor(const std::vector<NavBox>& boxes, const NavBuildSettings& settings) const;

    /// The mesh in a kept file's bytes, made from these boxes and settings. Null, with why
    /// set, when the bytes are not such a file or hold a mesh the library must not be given.
    static std::shared_ptr<const NavMesh> fromFileBytes(const std::string& bytes,
                                                        const std::vector<NavBox>& boxes,
                                                        const NavBuildSettings& settings, std::string& why);

    /// Forgets the meshes kept in memory (the files stay).
    static void clearMemory();
    /// Meshes built (not loaded) in this process so far; for tests and benchmarks.
    static size_t buildCount();

private:
    friend class NavMeshJob;
    /// The mesh kept in memory, baked or in the folder; null when it must be built.
    std::shared_ptr<const NavMesh> kept(const std::string& key, const NavBuildSettings& settings) const;
    static void remember(const std::string& key, std::shared_ptr<const NavMesh> mesh);
    std::shared_ptr<const NavMesh> load(const std::filesystem::path& file, const std::string& key,
                                        const NavBuildSettings& settings) const;
    static std::shared_ptr<const NavMesh> readBytes(const std::string& bytes, const std::string& key,
                                                    const NavBuildSettings& settings, std::string& why);
    static void store(const std::filesystem::path& file, const std::string& key, const NavMesh& mesh);

    std::filesystem::path m_folder;
    std::filesystem::path m_baked;
};

} // namespace ghost

/*
 * Supplies navigation meshes for a set of boxes and settings, looking in memory, then the baked
 * folder, then the data folder, and building only when all of them fail. A mesh is identified by
 * the exact bytes of its inputs; files are named by a hash of that key and carry the whole key, so
 * a name clash is noticed on reading. The memory is one static shared by all caches and has no
 * lock. Background work therefore only builds and writes the file, and NavMeshJob::take enters the
 * result into memory on the thread that calls it.
 */
#include "engine/navigation/NavMeshCache.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>

#include "engine/FrameStats.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"

namespace ghost {

namespace {

constexpr char MAGIC[8] = {'G', 'H', 'O', 'S', 'T', 'N', 'A', 'V'};
/// Meshes kept in memory. [Limit: > 0] [Units: meshes] Far more levels than a run plays;
/// past it the memory is simply emptied, as a level costs one build to come back.
constexpr size_t MAX_MEMORY_MESHES = 64;
/// The largest file read back. [Limit: > 0] [Units: bytes] Well above a 400 m level's mesh;
/// a bigger file is not ours.
constexpr uint64_t MAX_FILE_BYTES = 64ULL << 20;

// builds counts builds started, including failed ones, and is not reset when the meshes are
// cleared.
struct Memory {
    std::map<std::string, std::shared_ptr<const NavMesh>, std::less<>> meshes;
    size_t builds = 0;
};

Memory& memory() {
    static Memory m;
    return m;
}

// Appends the object's raw bytes in the machine's own byte order, so T must be trivially copyable.
// Structs are written field by field, which keeps padding bytes out of keys.
template <class T> void put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putVec(std::string& out, Vec3 v) {
    put(out, v.x);
    put(out, v.y);
    put(out, v.z);
}

// Everything the mesh depends on, as bytes: equal keys build equal meshes.
std::string keyOf(const std::vector<NavBox>& boxes, const NavBuildSettings& s) {
    std::string key;
    // A new revision changes every key, so files from earlier builds stop matching and are
    // replaced.
    put(key, NavMesh::BUILD_REVISION);
    put(key, s.cellSize);
    put(key, s.cellHeight);
    put(key, s.agentRadius);
    put(key, s.agentHeight);
    put(key, s.agentMaxClimb);
    put(key, s.agentMaxSlope);
    put(key, static_cast<uint64_t>(boxes.size()));
    // Order counts: the same boxes listed differently make another key, and so another build and
    // file. Floats count by their bits, so 0.0 and -0.0 differ too.
    for (const NavBox& b : boxes) {
        putVec(key, b.center);
        putVec(key, b.size);
        put(key, b.yawDegrees);
        put(key, static_cast<uint8_t>(b.walkable ? 1 : 0));
    }
    return key;
}

// Serves both file names and the data checksum; changing a constant here orphans every stored
// file.
uint64_t fnv1a(const void* bytes, size_t size) {
    uint64_t h = 1469598103934665603ULL;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ULL;
    }
    return h;
}

std::string hex(uint64_t value) {
    static const char* digits = "0123456789abcdef";
    std::string out(16, '0');
    // Filled from the last digit backwards, so leading zeros stay: 0x2F becomes fourteen zeros and
    // then 2f.
    for (int i = 15; i >= 0; --i, value >>= 4)
        out[static_cast<size_t>(i)] = digits[value & 0xF];
    return out;
}

// Reads a value from bytes at pos, moving pos on; false past the end.
template <class T> bool take(const std::string& bytes, size_t& pos, T& value) {
    // pos must not exceed the size, or the unsigned subtraction would wrap; it holds because pos
    // moves only after this check has passed.
    if (bytes.size() - pos < sizeof value) return false;
    // Copied rather than cast, as a value may start at any offset in the file, whatever its
    // alignment.
    std::memcpy(&value, bytes.data() + pos, sizeof value);
    pos += sizeof value;
    return true;
}

} // namespace

// An empty path switches that source off. Meshes are written only to folder; baked is only read.
NavMeshCache::NavMeshCache(std::filesystem::path folder, std::filesystem::path baked)
    : m_folder(std::move(folder)), m_baked(std::move(baked)) {}

std::string NavMeshCache::fileNameFor(const std::vector<NavBox>& boxes, const NavBuildSettings& settings) {
    const std::string key = keyOf(boxes, settings);
    return hex(fnv1a(key.data(), key.size())) + ".navmesh";
}

std::filesystem::path NavMeshCache::fileFor(const std::vector<NavBox>& boxes,
                                            const NavBuildSettings& settings) const {
    return m_folder / fileNameFor(boxes, settings);
}

// Finds a mesh without building: null means neither memory nor either folder had a usable one.
// What is read from disk is remembered, so the next lookup of that key needs no file.
std::shared_ptr<const NavMesh> NavMeshCache::kept(const std::string& key,
                                                  const NavBuildSettings& settings) const {
    Memory& mem = memory();
    ProcessState::addResetHook("engine.NavMeshCache", [] { clearMemory(); });
    if (auto it = mem.meshes.find(key); it != mem.meshes.end()) return it->second;

    const std::string name = hex(fnv1a(key.data(), key.size())) + ".navmesh";
    std::shared_ptr<const NavMesh> mesh;
    std::error_code ec;
    // A baked file that is missing or refused leaves mesh null, so the data folder is still tried.
    // The error_code overloads keep a missing path from throwing.
    if (!m_baked.empty()) {
        const std::filesystem::path baked = m_baked / name;
        if (std::filesystem::is_regular_file(baked, ec))
            mesh = load(baked, key, settings);
        else if (std::filesystem::exists(baked, ec))
            Log::warning("navigation: baked mesh " + name + " is not a file; the data folder keeps the mesh");
        else if (std::filesystem::is_directory(m_baked, ec))
            Log::message("navigation: no baked mesh " + name + " for this level; the data folder keeps it");
    }
    if (!mesh && !m_folder.empty()) mesh = load(m_folder / name, key, settings);
    if (mesh) remember(key, mesh);
    return mesh;
}

void NavMeshCache::remember(const std::string& key, std::shared_ptr<const NavMesh> mesh) {
    Memory& mem = memory();
    // Holders of a shared_ptr keep their mesh alive through this. With 64 meshes held, adding one
    // more leaves just the new one.
    if (mem.meshes.size() >= MAX_MEMORY_MESHES) mem.meshes.clear();
    mem.meshes.insert_or_assign(key, std::move(mesh));
}

// A failed build is not remembered, so the same input is built again on the next call. Failing to
// write the file only logs a warning; the mesh is still returned.
std::shared_ptr<const NavMesh> NavMeshCache::obtain(const std::vector<NavBox>& boxes,
                                                    const NavBuildSettings& settings, NavStatus& status) {
    status = NavStatus::success();
    const std::string key = keyOf(boxes, settings);
    if (auto mesh = kept(key, settings)) return mesh;
    ++memory().builds;
    FrameStats::note(FrameStats::MESH);
    std::shared_ptr<const NavMesh> mesh = NavMesh::build(boxes, settings, status);
    if (!mesh) return nullptr;
    if (!m_folder.empty()) store(m_folder / fileNameFor(boxes, settings), key, *mesh);
    remember(key, mesh);
    return mesh;
}

// The lookup, including any file reading, happens on the calling thread; only a build goes to
// another. Two jobs started for the same key before either is taken both build.
NavMeshJob NavMeshCache::obtainInBackground(const std::vector<NavBox>& boxes,
                                            const NavBuildSettings& settings) {
    NavMeshJob job;
    job.m_key = keyOf(boxes, settings);
    if ((job.m_kept = kept(job.m_key, settings))) return job;
    ++memory().builds;
    const std::filesystem::path file =
        m_folder.empty() ? std::filesystem::path{} : m_folder / fileNameFor(boxes, settings);
    // Everything is captured by value because the caller's boxes may be gone before the build
    // ends. The future comes from std::async, so destroying an unfinished job waits for its build.
    job.m_build = std::async(std::launch::async, [boxes, settings, file, key = job.m_key] {
        NavMeshJob::Built built;
        built.mesh = NavMesh::build(boxes, settings, built.status);
        if (built.mesh && !file.empty()) store(file, key, *built.mesh);
        return built;
    });
    return job;
}

// False as well for a job that was never started or has already been taken, so polling such a job
// does not end.
bool NavMeshJob::ready() const {
    return m_kept ||
           (m_build.valid() && m_build.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

// Hands the mesh over once: both branches empty the job, and a second call reports NoMesh.
std::shared_ptr<const NavMesh> NavMeshJob::take(NavStatus& status) {
    status = NavStatus::success();
    if (m_kept) return std::exchange(m_kept, nullptr);
    if (!m_build.valid()) {
        status = NavStatus::failure(NavResult::NoMesh, "no navigation mesh is built");
        return nullptr;
    }
    // Waits here if the build is still running; check ready() first to avoid a stall.
    Built built = m_build.get();
    status = built.status;
    if (built.mesh) NavMeshCache::remember(m_key, built.mesh);
    return built.mesh;
}

// A missing file is an ordinary miss and returns null silently; any other trouble logs a warning
// and also returns null, so the caller moves on to its next source.
std::shared_ptr<const NavMesh> NavMeshCache::load(const std::filesystem::path& file, const std::string& key,
                                                  const NavBuildSettings& settings) const {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    auto corrupt = [&](const std::string& why) -> std::shared_ptr<const NavMesh> {
        Log::warning("navigation: cached mesh " + file.filename().string() + " is unusable (" + why +
                     "); building it again");
        return nullptr;
    };
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (ec || size > MAX_FILE_BYTES) return corrupt("unexpected size");
    std::string bytes(static_cast<size_t>(size), '\0');
    std::ifstream in(file, std::ios::binary);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return corrupt("unreadable");

    std::string why;
    std::shared_ptr<const NavMesh> mesh = readBytes(bytes, key, settings, why);
    return mesh ? mesh : corrupt(why);
}

std::shared_ptr<const NavMesh> NavMeshCache::fromFileBytes(const std::string& bytes,
                                                           const std::vector<NavBox>& boxes,
                                                           const NavBuildSettings& settings,
                                                           std::string& why) {
    return readBytes(bytes, keyOf(boxes, settings), settings, why);
}

// Reads the fields in the order store writes them: magic, key size, key, data size, checksum,
// data. why is set only on refusal.
std::shared_ptr<const NavMesh> NavMeshCache::readBytes(const std::string& bytes, const std::string& key,
                                                       const NavBuildSettings& settings, std::string& why) {
    auto refuse = [&why](std::string reason) -> std::shared_ptr<const NavMesh> {
        why = std::move(reason);
        return nullptr;
    };
    size_t pos = 0;
    char magic[sizeof MAGIC];
    uint32_t keySize = 0;
    // The order matters: keySize is compared only after it was read, and against the bytes left,
    // so a huge value cannot overflow a sum.
    if (!take(bytes, pos, magic) || std::memcmp(magic, MAGIC, sizeof MAGIC) != 0 ||
        !take(bytes, pos, keySize) || bytes.size() - pos < keySize)
        return refuse("not a mesh file");
    // Another level or build revision with the same file name: a stale file, not an error.
    if (bytes.compare(pos, keySize, key) != 0) return refuse("made from other geometry or settings");
    pos += keySize;
    uint64_t dataSize = 0, checksum = 0;
    // The data must fill the rest of the file exactly; extra bytes at the end are refused too.
    if (!take(bytes, pos, dataSize) || !take(bytes, pos, checksum) || bytes.size() - pos != dataSize)
        return refuse("truncated");
    // Covers the mesh data only; the key was already compared byte for byte.
    if (fnv1a(bytes.data() + pos, static_cast<size_t>(dataSize)) != checksum)
        return refuse("checksum mismatch");

    std::vector<unsigned char> data(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
    NavStatus status;
    std::shared_ptr<const NavMesh> mesh = NavMesh::fromData(data, settings, status);
    if (!mesh) return refuse(status.message);
    return mesh;
}

// Touches no shared memory, which lets the background build call it. Failure is logged, not
// returned, since the mesh in hand remains usable.
void NavMeshCache::store(const std::filesystem::path& file, const std::string& key, const NavMesh& mesh) {
    const std::vector<unsigned char> data = mesh.data();
    std::string bytes(MAGIC, sizeof MAGIC);
    put(bytes, static_cast<uint32_t>(key.size()));
    bytes += key;
    put(bytes, static_cast<uint64_t>(data.size()));
    put(bytes, fnv1a(data.data(), data.size()));
    bytes.append(reinterpret_cast<const char*>(data.data()), data.size());

    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written aside and renamed, so a run killed mid-write never leaves half a file.
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        // The inner scope closes the stream before the rename, which some platforms refuse for an
        // open file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The stream remembers earlier failures, so this one test also catches a file that did not
        // open or a write that fell short.
        if (!out.flush()) ec = std::make_error_code(std::errc::io_error);
    }
    if (!ec) std::filesystem::rename(partial, file, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        Log::warning("navigation: could not keep the mesh in " + file.parent_path().string() +
                     "; it is built again next run");
    }
}

// Forgets the meshes but not the files, so the next request reads from disk where a folder is set.
// Meshes still held elsewhere live on.
void NavMeshCache::clearMemory() {
    memory().meshes.clear();
}

size_t NavMeshCache::buildCount() {
    return memory().builds;
}

} // namespace ghost

#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/Color.h"
#include "engine/sdl/SvgArt.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace ghost::sdl {

/// The game's drawings (assets/art/NAME.svg) as textures, rendered at the pixel size they
/// are shown at and kept: a texture is made once per name, style and size, never per frame.
/// Sizes are rounded up to a few pixels so a figure that grows smoothly reuses its texture.
/// A missing or broken file is one error line and a null texture, and callers draw shapes
/// instead. In a window (setMadeOnWorkers) a drawing already made at another size is shown
/// scaled from it while it is rasterised anew on a worker thread, and the frame after it is
/// done has it: a resize never stalls on art, though its first frame may ask for its art
/// first and wait a moment for it (setAskOnly, finishJobs). Textures not asked for in a
/// long while are let go. Owned by the scene renderer; main thread only (the workers only
/// rasterise).
class ArtCache {
public:
    ArtCache(SDL_Renderer* renderer, std::filesystem::path folder);
    ~ArtCache();
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    /// The drawing `name` at about w x h pixels (see the rounding above), with a user style
    /// sheet (SvgArt::render), mirrored left to right or not, its colours multiplied by tint
    /// (alpha ignored); null when there is no such drawing. A tint baked in keeps the copy on
    /// the software renderer's fast path, which a colour-modulated copy leaves.
    SDL_Texture* texture(const std::string& name, int w, int h, const std::string& css = {},
                         bool mirrored = false, Color tint = Color::white());
    /// Whether the drawing exists and parses (it is read on the first ask).
    bool has(const std::string& name);
    /// Width over height of the drawing's own size; 1 without one.
    float aspect(const std::string& name);
    /// Forgets every texture.
    void clear();
    /// Once per drawn frame, before any texture() of it: takes in the drawings the workers finished.
    void beginFrame();
    /// On: a drawing that has a texture at another size is made on a worker thread, the
    /// frame showing that one scaled meanwhile. Off, the default: every drawing is made when
    /// asked for, so pictures drawn off screen come out the same every time.
    void setMadeOnWorkers(bool on) { m_onWorkers = on; }
    /// Waits for the drawings being made on workers, each taken in as soon as it is done,
    /// until none is left or the deadline comes; true when none is left.
    bool finishJobs(std::chrono::steady_clock::time_point deadline);
    /// On: texture() only sees that what is asked for is being made; what it hands out is
    /// not drawn, so no stand-in is counted and a drawing past the workers' number waits
    /// its turn in finishJobs instead of a later frame.
    void setAskOnly(bool on) { m_askOnly = on; }
    /// Drawings being rasterised on worker threads.
    size_t pending() const { return m_jobs.size(); }
    /// Textures handed out so far in place of one still to make; what is drawn with one is
    /// drawn again once it is made.
    uint64_t standIns() const { return m_standIns; }
    /// Textures let go so far: a picture made of textures handed out before may now name freed ones.
    uint64_t freed() const { return m_freed; }
    void setFolder(std::filesystem::path folder);
    const std::filesystem::path& folder() const { return m_folder; }
    size_t textures() const { return m_textures.size(); }

    /// The size a texture is made at for a wanted size.
    static int bucket(int pixels);

private:
    const SvgArt* art(const std::string& name);

    SDL_Renderer* m_renderer;
    std::filesystem::path m_folder;
    std::map<std::string, std::optional<SvgArt>> m_art;
    struct Entry {
        SDL_Texture* texture = nullptr;
        uint64_t used = 0; ///< the frame that last asked for it
    };
    using Key = std::tuple<std::string, std::string, int, int, bool, uint32_t>;
    SDL_Texture* nearestMade(const Key& key);

    /// Starts rasterising key's drawing on a worker unless one already does or enough are busy.
    void startJob(const Key& key, const SvgArt& art);
    /// Waits for every worker and drops what they made.
    void dropJobs();
    /// Makes textures of what the workers finished; starts waiting drawings in freed places.
    void takeFinished();

    std::map<Key, Entry> m_textures;
    std::map<Key, std::future<SDL_Surface*>> m_jobs;
    std::vector<Key> m_waiting; ///< asked for while only asking, the workers all busy
    uint64_t m_frame = 0;
    bool m_onWorkers = false;
    bool m_askOnly = false;
    uint64_t m_standIns = 0;
    uint64_t m_freed = 0;
};

} // namespace ghost::sdl

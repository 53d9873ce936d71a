#include "engine/sdl/ArtCache.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>

#include "engine/FrameStats.h"

namespace ghost::sdl {

namespace {

/// How often textures are looked over for ones no longer asked for. [Units: frames]
constexpr uint64_t EVICT_EVERY_FRAMES = 120;
/// Frames a texture is kept without being asked for. [Units: frames] Ten seconds at 60 Hz:
/// long past a resize or a scene's tween, short enough that old sizes do not pile up.
constexpr uint64_t KEEP_UNUSED_FRAMES = 600;
/// Drawings rasterised at once on worker threads; the rest wait for a later frame.
constexpr size_t MAX_JOBS = 4;

/// Multiplies the colour of every pixel of an ARGB8888 surface by tint, keeping its alpha.
void multiply(SDL_Surface* s, Color tint) {
    auto mul = [](uint32_t c, uint8_t t) { return (c * t + 127) / 255; };
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                                static_cast<ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const uint32_t p = row[x];
            row[x] = (p & 0xFF000000u) | (mul((p >> 16) & 0xFF, tint.r) << 16) |
                     (mul((p >> 8) & 0xFF, tint.g) << 8) | mul(p & 0xFF, tint.b);
        }
    }
}

} // namespace

ArtCache::ArtCache(SDL_Renderer* renderer, std::filesystem::path folder)
    : m_renderer(renderer), m_folder(std::move(folder)) {}

ArtCache::~ArtCache() {
    clear();
}

void ArtCache::dropJobs() {
    for (auto& [key, job] : m_jobs)
        if (SDL_Surface* s = job.get()) SDL_FreeSurface(s);
    m_jobs.clear();
}

void ArtCache::startJob(const Key& key, const SvgArt& art) {
    if (m_jobs.count(key) != 0) return;
    if (m_jobs.size() >= MAX_JOBS) {
        if (m_askOnly && std::find(m_waiting.begin(), m_waiting.end(), key) == m_waiting.end())
            m_waiting.push_back(key);
        return;
    }
    // The worker reads only the drawing's own text and writes only its own surface.
    m_jobs.emplace(key, std::async(std::launch::async, [key, &art] {
                       const auto& [name, css, w, h, mirrored, rgb] = key;
                       SDL_Surface* s = art.render(w, h, css, mirrored);
                       if (s != nullptr && rgb != 0xFFFFFF)
                           multiply(s, Color{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                             static_cast<uint8_t>(rgb), 255});
                       return s;
                   }));
}

void ArtCache::clear() {
    dropJobs();
    m_waiting.clear();
    for (auto& [key, entry] : m_textures)
        if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
    m_freed += m_textures.size();
    m_textures.clear();
}

bool ArtCache::finishJobs(std::chrono::steady_clock::time_point deadline) {
    // Polled, not waited on one by one: whichever drawing is done first is made a texture
    // while the others are still being rasterised.
    constexpr auto POLL = std::chrono::microseconds(500);
    for (;;) {
        takeFinished();
        if (m_jobs.empty()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        m_jobs.begin()->second.wait_until(std::min(deadline, now + POLL));
    }
}

void ArtCache::takeFinished() {
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        SDL_Texture* texture = nullptr;
        if (SDL_Surface* s = it->second.get()) {
            texture = SDL_CreateTextureFromSurface(m_renderer, s);
            SDL_FreeSurface(s);
            if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        }
        if (!m_textures.try_emplace(it->first, Entry{texture, m_frame}).second && texture != nullptr)
            SDL_DestroyTexture(texture);
        it = m_jobs.erase(it);
    }
    while (!m_waiting.empty() && m_jobs.size() < MAX_JOBS) {
        const Key key = m_waiting.front();
        m_waiting.erase(m_waiting.begin());
        if (m_textures.count(key) != 0) continue;
        if (const SvgArt* a = art(std::get<0>(key))) startJob(key, *a);
    }
}

void ArtCache::beginFrame() {
    ++m_frame;
    // What waited its turn is asked for again by the frames that still show it.
    m_waiting.clear();
    takeFinished();
    if (m_frame % EVICT_EVERY_FRAMES != 0) return;
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second.used + KEEP_UNUSED_FRAMES >= m_frame) {
            ++it;
            continue;
        }
        if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
        ++m_freed;
        it = m_textures.erase(it);
    }
}

SDL_Texture* ArtCache::nearestMade(const Key& key) {
    const auto& [name, css, w, h, mirrored, rgb] = key;
    SDL_Texture* best = nullptr;
    int bestDistance = 0;
    // Keys of one drawing and style sit together, ordered by size.
    for (auto it = m_textures.lower_bound(Key{name, css, 0, 0, false, 0});
         it != m_textures.end() && std::get<0>(it->first) == name && std::get<1>(it->first) == css; ++it) {
        const auto& k = it->first;
        if (std::get<4>(k) != mirrored || std::get<5>(k) != rgb || it->second.texture == nullptr) continue;
        const int distance = std::abs(std::get<2>(k) - w) + std::abs(std::get<3>(k) - h);
        if (best == nullptr || distance < bestDistance) {
            best = it->second.texture;
            bestDistance = distance;
        }
    }
    return best;
}

void ArtCache::setFolder(std::filesystem::path folder) {
    if (folder == m_folder) return;
    clear();
    m_art.clear();
    m_folder = std::move(folder);
}

int ArtCache::bucket(int pixels) {
    pixels = std::clamp(pixels, 1, 8192);
    // Steps of about 6 %: invisible when scaled, few enough that a tween makes few textures.
    int step = std::max(2, pixels / 16);
    return (pixels + step - 1) / step * step;
}

const SvgArt* ArtCache::art(const std::string& name) {
    auto it = m_art.find(name);
    if (it == m_art.end()) it = m_art.emplace(name, SvgArt::load(m_folder / (name + ".svg"))).first;
    return it->second ? &*it->second : nullptr;
}

bool ArtCache::has(const std::string& name) {
    return art(name) != nullptr;
}

float ArtCache::aspect(const std::string& name) {
    const SvgArt* a = art(name);
    return a != nullptr ? a->aspect() : 1.0f;
}

SDL_Texture* ArtCache::texture(const std::string& name, int w, int h, const std::string& css, bool mirrored,
                               Color tint) {
    const SvgArt* a = art(name);
    if (a == nullptr || w <= 0 || h <= 0) return nullptr;
    const uint32_t rgb = (uint32_t{tint.r} << 16) | (uint32_t{tint.g} << 8) | tint.b;
    Key key{name, css, bucket(w), bucket(h), mirrored, rgb};
    auto it = m_textures.find(key);
    if (it != m_textures.end()) {
        it->second.used = m_frame;
        return it->second.texture;
    }
    if (m_onWorkers)
        if (SDL_Texture* scaled = nearestMade(key)) {
            startJob(key, *a);
            if (!m_askOnly) ++m_standIns;
            return scaled;
        }
    SDL_Texture* texture = nullptr;
    FrameStats::note(FrameStats::ART);
    if (SDL_Surface* s = a->render(std::get<2>(key), std::get<3>(key), css, mirrored)) {
        if (rgb != 0xFFFFFF) multiply(s, tint);
        texture = SDL_CreateTextureFromSurface(m_renderer, s);
        SDL_FreeSurface(s);
        if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    m_textures.emplace(key, Entry{texture, m_frame});
    return texture;
}

} // namespace ghost::sdl

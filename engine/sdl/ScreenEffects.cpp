/*
 * Keeps short-lived motion as start times and works out each value from its age when asked, so
 * drawing changes nothing. A frame runs in a fixed order: beginFrame moves the clock and the frame
 * number, the notes record what is present, endFigures reports what went, and then the drawing
 * calls read the result. Frame numbers tell whether something was also there a frame ago. The
 * figure sets answer pose changes and removals by calling back into spawn, shakeLevel and
 * flyToCounter, which feed the particle list and the timers.
 */
#include "engine/sdl/ScreenEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Canvas.h"
#include "engine/render/DrawHelpers.h"
#include "engine/render/FigureSet.h"

namespace ghost::sdl {

using namespace draw;

namespace {

constexpr double SCENE_FADE = 0.35;   ///< seconds
constexpr double SHAKE = 0.3;         ///< seconds
constexpr double PRESS_SPRING = 0.22; ///< seconds
constexpr double ROLL = 0.6;          ///< seconds
constexpr double POP = 0.25;          ///< seconds
constexpr size_t MAX_PARTICLES = 400; ///< a cap, so a burst of bursts stays cheap
constexpr float GRAVITY = 900.0f;     ///< pixels per second squared, for what falls

float ageOf(double now, double born) {
    // Subtracted as doubles and narrowed afterwards, so short ages stay exact after a long run.
    return static_cast<float>(now - born);
}

} // namespace

void ScreenEffects::beginFrame(double time, const std::string& scene) {
    // What was not on screen last frame starts over when it comes back.
    std::erase_if(m_seen, [this](const auto& kv) { return kv.second.lastFrame != m_frame; });
    // Must follow the purge above, which compares with the old number. From here on, lastFrame + 1
    // == m_frame means noted in the previous frame.
    ++m_frame;
    if (scene != m_scene) {
        m_scene = scene;
        m_sceneSince = time;
        m_seen.clear();
        m_poses.clear();
        m_presses.clear();
        m_rolls.clear();
        m_particles.clear();
        m_counter.reset();
        // Far enough in the past for shake() to treat it as finished.
        m_shakeSince = -100.0;
    }
    m_time = time;
    std::erase_if(m_particles, [this](const Particle& p) { return ageOf(m_time, p.born) > p.life; });
}

float ScreenEffects::noise(uint32_t n) const {
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    return static_cast<float>(n & 0xFFFFFF) / static_cast<float>(0x1000000);
}

void ScreenEffects::noteShown(const void* key) {
    auto [it, fresh] = m_seen.try_emplace(key);
    Seen& s = it->second;
    // Set once; later notes move only lastFrame, so the time on screen keeps growing.
    if (fresh) s.first = m_time;
    s.lastFrame = m_frame;
}

double ScreenEffects::shownFor(const void* key) const {
    auto it = m_seen.find(key);
    // An entry left from the previous frame does not count, so noteShown has to come before this
    // in the frame.
    if (it == m_seen.end() || it->second.lastFrame != m_frame) return 0.0;
    return m_time - it->second.first;
}

double ScreenEffects::poseAge(const void* key) const {
    auto it = m_poses.find(key);
    return it == m_poses.end() ? 100.0 : m_time - it->second.since;
}

void ScreenEffects::notePose(const void* key, const std::string& figureId, const std::string& pose, Vec2 at,
                             float size) {
    auto [it, fresh] = m_poses.try_emplace(key);
    PoseSeen& s = it->second;
    // A change counts only between two frames in a row. The set is told before s.pose is
    // overwritten, because it is given the old pose too.
    if (!fresh && s.pose != pose && s.lastFrame + 1 == m_frame) {
        s.since = m_time;
        if (FigureSet* set = m_figures != nullptr ? m_figures->find(figureId) : nullptr)
            set->poseChanged(*this, {figureId, pose, at, size}, s.pose);
    }
    // A new figure, or one back after a gap, gets an age of 100 seconds, so its pose appears
    // settled instead of just changed.
    if (fresh || s.lastFrame + 1 != m_frame) s.since = m_time - 100.0;
    s.pose = pose;
    s.lastFrame = m_frame;
    s.figureId = figureId;
    s.at = at;
    s.size = size;
}

void ScreenEffects::endFigures() {
    if (m_figures != nullptr) {
        // Each set hears its own figures that went, in one call, in a steady order.
        std::vector<std::pair<FigureSet*, std::vector<FigureMoment>>> gone;
        for (const auto& [key, s] : m_poses) {
            // Noted last frame but not in this one. This holds only after all of the frame's
            // figures are noted; called earlier, it would report figures that are still there.
            if (s.lastFrame + 1 != m_frame) continue;
            FigureSet* set = m_figures->find(s.figureId);
            if (set == nullptr) continue;
            auto group =
                std::find_if(gone.begin(), gone.end(), [set](const auto& g) { return g.first == set; });
            if (group == gone.end()) group = gone.insert(gone.end(), {set, {}});
            group->second.push_back({s.figureId, s.pose, s.at, s.size});
        }
        for (auto& [set, figures] : gone)
            set->removed(*this, figures);
    }
    // Dropped after the sets were told, so each figure is reported once.
    std::erase_if(m_poses, [this](const auto& kv) { return kv.second.lastFrame != m_frame; });
}

float ScreenEffects::pressed(const void* key, bool held) {
    // A button seen for the first time gets a release time of -100, which reads as fully at rest.
    auto& p = m_presses[key];
    // Only the change from held to released starts the spring; later frames leave its start alone.
    if (p.held && !held) p.releasedAt = m_time;
    p.held = held;
    if (held) return 1.0f;
    const float t = static_cast<float>((m_time - p.releasedAt) / PRESS_SPRING);
    if (t >= 1.0f) return 0.0f;
    // Springs back up past its rest and settles.
    return 1.0f - easeOutBack(t);
}

long long ScreenEffects::rolled(const void* key, long long value) {
    auto [it, fresh] = m_rolls.try_emplace(key);
    Roll& r = it->second;
    // The first value is shown at once, without rolling up from zero.
    if (fresh) {
        r.from = r.to = value;
        return value;
    }
    if (value != r.to) {
        // When the target changes during a roll, the new one starts from about the number on show,
        // so the counter does not jump back.
        const float t = static_cast<float>((m_time - r.since) / ROLL);
        r.from = t >= 1.0f
                     ? r.to
                     : r.from + static_cast<long long>(static_cast<double>(r.to - r.from) * easeOutCubic(t));
        r.to = value;
        r.since = m_time;
    }
    const float t = static_cast<float>((m_time - r.since) / ROLL);
    if (t >= 1.0f) return r.to;
    return r.from +
           static_cast<long long>(std::llround(static_cast<double>(r.to - r.from) * easeOutCubic(t)));
}

float ScreenEffects::counterPop() const {
    const float t = static_cast<float>((m_time - m_popSince) / POP);
    // Before zero the flyer is still on its way, since flyToCounter sets the start to its landing
    // time. The scale peaks at 1.3 halfway, after 0.125 seconds.
    if (t < 0.0f || t >= 1.0f) return 1.0f;
    return 1.0f + 0.3f * std::sin(t * PI);
}

Vec2 ScreenEffects::shake() const {
    const float t = static_cast<float>((m_time - m_shakeSince) / SHAKE);
    if (t < 0.0f || t >= 1.0f) return {};
    // The swing fades evenly from 6 pixels to none: after 0.15 seconds it is 3 sideways and 2.1 up
    // and down.
    const float a = (1.0f - t) * 6.0f;
    const float tt = static_cast<float>(m_time);
    return {std::sin(tt * 71.0f) * a, std::cos(tt * 53.0f) * a * 0.7f};
}

float ScreenEffects::fade() const {
    const float t = static_cast<float>((m_time - m_sceneSince) / SCENE_FADE);
    return t >= 1.0f ? 0.0f : 1.0f - easeOutCubic(std::max(0.0f, t));
}

float ScreenEffects::random() {
    // A running count feeds the noise, so the same calls in the same order give the same numbers.
    return noise(m_seed++);
}

void ScreenEffects::spawn(Particle p) {
    // At the cap the new particle is dropped and those already flying stay.
    if (m_particles.size() >= MAX_PARTICLES) return;
    // Whatever birth time the caller filled in is replaced here.
    p.born = m_time;
    m_particles.push_back(std::move(p));
}

void ScreenEffects::shakeLevel() {
    m_shakeSince = m_time;
}

void ScreenEffects::flyToCounter(Vec2 at, float size, const std::string& art, Color fallback) {
    if (!m_counter) return;
    // For a flyer, velocity holds the whole way to the counter, not a speed: drawFlyers multiplies
    // it by a share from 0 to 1.
    Particle flyer{Particle::Kind::Flyer, at, m_counter->at - at, size, 0.0f, fallback, 0.0, 0.55f};
    flyer.text = art;
    // Read before the particle is moved away.
    const float life = flyer.life;
    spawn(std::move(flyer));
    // The icon pops when this one lands.
    m_popSince = m_time + life;
}

void ScreenEffects::tap(Vec2 at, float scale) {
    spawn({Particle::Kind::Ripple, at, {}, 34.0f * scale, 0.0f, Color::hex(0xF6E7B0, 200), 0.0, 0.35f});
}

void ScreenEffects::drawWorldParticles(Canvas& p, float scale) const {
    using Kind = Particle::Kind;
    for (const Particle& q : m_particles) {
        const float age = ageOf(m_time, q.born), t = std::clamp(age / q.life, 0.0f, 1.0f);
        const auto fadeOut = [&](Color c) {
            return c.withAlpha(static_cast<uint8_t>(static_cast<float>(c.a) * (1.0f - t)));
        };
        Vec2 at = q.from + q.velocity * age;
        switch (q.kind) {
        case Kind::Dot:
            p.fillCircle(at, q.size * (1.0f - t * 0.6f), fadeOut(q.color));
            break;
        case Kind::Glint:
            glint(p, at, q.size * 1.6f * std::sin(t * PI), fadeOut(q.color));
            break;
        case Kind::Puff:
            // Covers the same distance as steady flight over its life, but eased. The word below
            // moves the same way.
            at = q.from + q.velocity * (easeOutCubic(t) * q.life);
            p.fillCircle(at, q.size * (0.6f + t), fadeOut(q.color));
            break;
        case Kind::Wisp: {
            at.x += std::sin(age * q.spin) * q.size * 0.8f;
            p.fillEllipse(at, q.size * (1.0f - t * 0.5f), q.size * 1.6f * (1.0f - t * 0.3f),
                          fadeOut(q.color));
            break;
        }
        case Kind::Word: {
            // Pops big, settles, drifts up and fades.
            const float pop = t < 0.25f ? easeOutBack(t / 0.25f) : 1.0f;
            at = q.from + q.velocity * (easeOutCubic(t) * q.life);
            const float px = std::max(8.0f, std::round(q.size * pop / 4.0f) * 4.0f);
            // Few steps of size and alpha, so the text cache keeps few lines.
            const int a = static_cast<int>(8 * std::clamp((1.0f - t) * 3.0f, 0.0f, 1.0f)) * 31;
            if (a == 0) break;
            p.textCentered(q.text, {at.x + 2.0f * scale, at.y + 2.0f * scale}, px,
                           Color::hex(0x1B1F3B, static_cast<uint8_t>(a / 2)));
            p.textCentered(q.text, at, px, q.color.withAlpha(static_cast<uint8_t>(a)));
            break;
        }
        case Kind::Tumbler: {
            // Adds the fall to the straight flight: 18 pixels after 0.2 seconds at scale 1.
            at.y += 0.5f * GRAVITY * scale * age * age;
            // One turn for all pieces, about the particle's centre, so they tumble as one body.
            const float a = q.spin * age, c = std::cos(a), s = std::sin(a);
            const float r = q.size;
            const Color col = fadeOut(q.color.withAlpha(255));
            std::vector<Vec2> corners;
            for (const auto& piece : q.pieces) {
                corners.clear();
                for (const Vec2& k : piece) {
                    const float x = k.x * r, y = k.y * r;
                    corners.push_back({at.x + x * c - y * s, at.y + x * s + y * c});
                }
                p.fillConvex(corners, col);
            }
            break;
        }
        case Kind::Ripple:
            p.ring(q.from, q.size * (0.3f + 0.7f * easeOutCubic(t)), 3.0f * scale, fadeOut(q.color));
            break;
        // Left to drawFlyers, which draws these over the interface.
        case Kind::Flyer:
            break;
        }
    }
}

void ScreenEffects::drawFlyers(Canvas& p, float scale) const {
    for (const Particle& q : m_particles) {
        if (q.kind != Particle::Kind::Flyer) continue;
        const float t = std::clamp(ageOf(m_time, q.born) / q.life, 0.0f, 1.0f);
        // Ease in: it leaves slowly, then speeds to the counter on an arc.
        const float e = t * t * (3.0f - 2.0f * t);
        Vec2 at = q.from + q.velocity * e;
        // The arc rises by a quarter of the height difference, highest halfway: 100 pixels for
        // 400. A level flight stays straight.
        at.y -= std::sin(t * PI) * std::abs(q.velocity.y) * 0.25f;
        // Swells on the way and lands smaller: 1.19 times its size halfway, 0.7 at the end.
        const float d = q.size * (1.0f + 0.4f * std::sin(t * PI)) * (1.0f - 0.3f * t);
        // Asked for at one fixed size and scaled while drawing, so the changing d does not call
        // for a new picture each frame.
        const int side = static_cast<int>(40 * scale);
        if (Picture art = p.art(q.text, side, side))
            p.blit(art, {at.x - d * 0.5f, at.y - d * 0.5f, d, d});
        else
            p.fillCircle(at, d * 0.5f, q.color);
    }
}

} // namespace ghost::sdl

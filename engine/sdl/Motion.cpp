/*
 * Turns per-frame notes about what is on screen into timed values and short-lived particles. A
 * frame runs in order: beginFrame moves the clock and frame number, noteShown and notePose record
 * what is drawn, and endLooks compares those records with the previous frame to find coins that
 * are gone. What is noticed ends in spawn, which stores a start point, a velocity and a birth
 * time. Positions are worked out from age at drawing time, not stepped, so drawing the same frame
 * twice gives the same picture.
 */
#include "engine/sdl/Motion.h"

#include <algorithm>
#include <cmath>

#include "engine/sdl/LookParts.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/TextRenderer.h"

namespace ghost::sdl {

using namespace parts;

namespace {

constexpr double SCENE_FADE = 0.35;   ///< seconds
constexpr double SHAKE = 0.3;         ///< seconds
constexpr double PRESS_SPRING = 0.22; ///< seconds
constexpr double ROLL = 0.6;          ///< seconds
constexpr double POP = 0.25;          ///< seconds
constexpr size_t MAX_PARTICLES = 400; ///< a cap, so a burst of bursts stays cheap
constexpr float GRAVITY = 900.0f;     ///< pixels per second squared, for what falls

// Subtracts in double and narrows the difference afterwards, so a large clock value costs the age
// no precision.
float ageOf(double now, double born) {
    return static_cast<float>(now - born);
}

} // namespace

void Motion::beginFrame(double time, const std::string& scene) {
    // What was not on screen last frame starts over when it comes back.
    std::erase_if(m_seen, [this](const auto& kv) { return kv.second.lastFrame != m_frame; });
    // Counts up after the sweep above, which compares with the frame just ended; counting first
    // would make every entry look stale and restart its time on screen.
    ++m_frame;
    if (scene != m_scene) {
        m_scene = scene;
        m_sceneSince = time;
        m_seen.clear();
        m_poses.clear();
        m_presses.clear();
        m_rolls.clear();
        m_particles.clear();
        // With no counter set, coinTaken sends out no flyer, so no coin heads for the old scene's
        // icon before setCounter is called again.
        m_counter.reset();
        m_shakeSince = -100.0;
    }
    m_time = time;
    std::erase_if(m_particles, [this](const Particle& p) { return ageOf(m_time, p.born) > p.life; });
}

float Motion::noise(uint32_t n) const {
    // Mixes the bits of n, keeps the low 24 and divides by 2^24. A float holds 24 bits exactly, so
    // the result cannot round up to 1.
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    return static_cast<float>(n & 0xFFFFFF) / static_cast<float>(0x1000000);
}

void Motion::noteShown(const void* key) {
    auto [it, fresh] = m_seen.try_emplace(key);
    Seen& s = it->second;
    if (fresh) s.first = m_time;
    s.lastFrame = m_frame;
}

// Gives 0 for an entry left from the previous frame too, so noteShown has to come before this
// within a frame.
double Motion::shownFor(const void* key) const {
    auto it = m_seen.find(key);
    if (it == m_seen.end() || it->second.lastFrame != m_frame) return 0.0;
    return m_time - it->second.first;
}

// An unknown key counts as 100 seconds old, the same age notePose gives a newcomer, so one-off
// pose motion does not play for it.
double Motion::poseAge(const void* key) const {
    auto it = m_poses.find(key);
    return it == m_poses.end() ? 100.0 : m_time - it->second.since;
}

// Expects one call per key and frame. A pose change counts when the key was also noted in the
// frame just before; after a gap the figure is treated as new.
void Motion::notePose(const void* key, const std::string& lookId, const std::string& pose, Vec2 at,
                      float size) {
    auto [it, fresh] = m_poses.try_emplace(key);
    PoseSeen& s = it->second;
    if (!fresh && s.pose != pose && s.lastFrame + 1 == m_frame) {
        s.since = m_time;
        // "hunter.x" gives "hunter"; without a dot, find returns npos and substr keeps the whole
        // id.
        const std::string base = lookId.substr(0, lookId.find('.'));
        // s.pose still holds the previous pose here, so a hunter going from spooked to dead does
        // not burst a second time. It must be overwritten after this test.
        if (base == "hunter" && (pose == "spooked" || pose == "dead") && s.pose != "spooked" &&
            s.pose != "dead")
            spook(at, size);
        else if (base == "ghost" && pose == "dead")
            caught(at, size);
    }
    if (fresh || s.lastFrame + 1 != m_frame) s.since = m_time - 100.0;
    s.pose = pose;
    s.lastFrame = m_frame;
    s.lookId = lookId;
    s.at = at;
    s.size = size;
}

// Has to follow the frame's last notePose: a coin not yet noted would look taken. Gone means last
// noted exactly one frame ago. The count comes first because the limit must be known before the
// first burst: three coins give three bursts, four give none.
void Motion::endLooks() {
    int gone = 0;
    for (const auto& [key, s] : m_poses)
        if (s.lastFrame + 1 == m_frame && s.lookId == "coin") ++gone;
    // A whole level going away at once is not a handful of coins taken.
    if (gone <= 3)
        for (const auto& [key, s] : m_poses)
            if (s.lastFrame + 1 == m_frame && s.lookId == "coin") coinTaken(s.at, s.size);
    // Dropping the stale entries here means a vanished coin is counted in one frame and not again.
    std::erase_if(m_poses, [this](const auto& kv) { return kv.second.lastFrame != m_frame; });
}

float Motion::pressed(const void* key, bool held) {
    // A new entry starts released at -100, long past the spring, so a button that was not pressed
    // rests at 0.
    auto& p = m_presses[key];
    if (p.held && !held) p.releasedAt = m_time;
    p.held = held;
    if (held) return 1.0f;
    // Halfway through the spring (0.11 s) easeOutBack is about 1.09, so the face stands at about
    // -0.09, slightly above its rest.
    const float t = static_cast<float>((m_time - p.releasedAt) / PRESS_SPRING);
    if (t >= 1.0f) return 0.0f;
    // Springs back up past its rest and settles.
    return 1.0f - easeOutBack(t);
}

long long Motion::rolled(const void* key, long long value) {
    auto [it, fresh] = m_rolls.try_emplace(key);
    Roll& r = it->second;
    if (fresh) {
        r.from = r.to = value;
        return value;
    }
    // A new target in mid-roll starts from the number on show. Rolling 0 to 100 and getting 150
    // after 0.3 s: t is 0.5, the ease 0.875, so the next roll runs from 87 to 150.
    if (value != r.to) {
        const float t = static_cast<float>((m_time - r.since) / ROLL);
        r.from = t >= 1.0f
                     ? r.to
                     : r.from + static_cast<long long>(static_cast<double>(r.to - r.from) * easeOutCubic(t));
        // Target and start time change after r.from is worked out, which reads the old values of
        // both.
        r.to = value;
        r.since = m_time;
    }
    const float t = static_cast<float>((m_time - r.since) / ROLL);
    if (t >= 1.0f) return r.to;
    return r.from +
           static_cast<long long>(std::llround(static_cast<double>(r.to - r.from) * easeOutCubic(t)));
}

// coinTaken sets m_popSince ahead of the clock, so t is negative and the scale stays 1 until the
// coin lands. The peak is 1.3, halfway through POP.
float Motion::counterPop() const {
    const float t = static_cast<float>((m_time - m_popSince) / POP);
    if (t < 0.0f || t >= 1.0f) return 1.0f;
    return 1.0f + 0.3f * std::sin(t * PI);
}

Vec2 Motion::shake() const {
    const float t = static_cast<float>((m_time - m_shakeSince) / SHAKE);
    if (t < 0.0f || t >= 1.0f) return {};
    // The push shrinks evenly from 6 pixels to 0: after 0.15 s it is at most 3 sideways and 2.1 up
    // or down.
    const float a = (1.0f - t) * 6.0f;
    const float tt = static_cast<float>(m_time);
    return {std::sin(tt * 71.0f) * a, std::cos(tt * 53.0f) * a * 0.7f};
}

float Motion::fade() const {
    const float t = static_cast<float>((m_time - m_sceneSince) / SCENE_FADE);
    return t >= 1.0f ? 0.0f : 1.0f - easeOutCubic(std::max(0.0f, t));
}

// Sets born itself, so the 0.0 callers pass there has no effect. At the cap the new particle is
// dropped and the running ones play on.
void Motion::spawn(Particle p) {
    if (m_particles.size() >= MAX_PARTICLES) return;
    p.born = m_time;
    m_particles.push_back(p);
}

void Motion::tap(Vec2 at, float scale) {
    spawn({Kind::Ripple, at, {}, 34.0f * scale, 0.0f, Color::hex(0xF6E7B0, 200), 0.0, 0.35f});
}

void Motion::spook(Vec2 at, float size) {
    for (int i = 0; i < 10; ++i) {
        // Puffs sit 36 degrees apart with up to 0.5 radians (about 29 degrees) of jitter, so they
        // look uneven but leave no side empty.
        const float a = static_cast<float>(i) / 10.0f * 2.0f * PI + noise(m_seed++) * 0.5f;
        const float v = size * (1.2f + noise(m_seed++) * 1.2f);
        spawn({Kind::Puff,
               at,
               {std::cos(a) * v, std::sin(a) * v * 0.6f - size * 0.3f},
               size * 0.28f,
               0.0f,
               Color::hex(0xE8EAF6, 190),
               0.0,
               0.55f});
    }
    // The hat flies off and tumbles, under the shout.
    spawn({Kind::Hat,
           {at.x, at.y - size * 1.0f},
           {size * 1.6f, -size * 5.0f},
           size * 0.55f,
           9.0f,
           Color::hex(0x7A4B2A),
           0.0,
           0.8f});
    spawn({Kind::Boo,
           {at.x, at.y - size * 1.9f},
           {0.0f, -size * 0.8f},
           size * 1.1f,
           0.0f,
           Color::hex(0xFFCF3F),
           0.0,
           0.9f});
}

void Motion::caught(Vec2 at, float size) {
    m_shakeSince = m_time;
    for (int i = 0; i < 8; ++i) {
        // The same x is the start offset and, times 0.4, the sideways speed, so the wisps spread
        // apart as they rise.
        const float x = (noise(m_seed++) - 0.5f) * size * 1.2f;
        spawn({Kind::Wisp,
               {at.x + x, at.y - size * 0.2f},
               {x * 0.4f, -size * (1.4f + noise(m_seed++))},
               size * (0.18f + noise(m_seed++) * 0.12f),
               6.0f + noise(m_seed++) * 4.0f,
               Color::hex(0xF4F6FF, 170),
               0.0,
               1.1f});
    }
}

void Motion::coinTaken(Vec2 at, float size) {
    for (int i = 0; i < 7; ++i) {
        const float a = static_cast<float>(i) / 7.0f * 2.0f * PI;
        const float v = size * (2.0f + noise(m_seed++) * 1.5f);
        spawn({i % 2 == 0 ? Kind::Glint : Kind::Dot,
               at,
               {std::cos(a) * v, std::sin(a) * v},
               size * 0.22f,
               0.0f,
               i % 2 == 0 ? Color::hex(0xFFF3B0) : Color::hex(0xFFCF3F),
               0.0,
               0.45f});
    }
    if (m_counter) {
        // For a flyer, velocity holds the whole way to the counter, not a speed; drawFlyers scales
        // it by 0..1, so the coin ends exactly on the icon.
        Particle flyer{Kind::Flyer, at, m_counter->at - at, size, 0.0f, Color::white(), 0.0, 0.55f};
        spawn(flyer);
        // The icon pops when this one lands.
        m_popSince = m_time + flyer.life;
    }
}

void Motion::drawWorldParticles(Painter& p, TextRenderer& text, float scale) const {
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
            // Covers the same distance as steady flight over the particle's life, but fast at
            // first and braking towards the end.
            at = q.from + q.velocity * (easeOutCubic(t) * q.life);
            p.fillCircle(at, q.size * (0.6f + t), fadeOut(q.color));
            break;
        case Kind::Wisp: {
            at.x += std::sin(age * q.spin) * q.size * 0.8f;
            p.fillEllipse(at, q.size * (1.0f - t * 0.5f), q.size * 1.6f * (1.0f - t * 0.3f),
                          fadeOut(q.color));
            break;
        }
        case Kind::Boo: {
            // Pops big, settles, drifts up and fades.
            const float pop = t < 0.25f ? easeOutBack(t / 0.25f) : 1.0f;
            at = q.from + q.velocity * (easeOutCubic(t) * q.life);
            const float px = std::max(8.0f, std::round(q.size * pop / 4.0f) * 4.0f);
            // Few steps of size and alpha, so the text cache keeps few lines.
            const int a = static_cast<int>(8 * std::clamp((1.0f - t) * 3.0f, 0.0f, 1.0f)) * 31;
            // Alpha is one of nine steps from 0 to 248. It holds at 248 for the first two thirds
            // of the life; at t = 0.9 it is 2 * 31 = 62.
            if (a == 0) break;
            text.drawCentered(p, "Boo!", {at.x + 2.0f * scale, at.y + 2.0f * scale}, px,
                              Color::hex(0x1B1F3B, static_cast<uint8_t>(a / 2)));
            text.drawCentered(p, "Boo!", at, px, q.color.withAlpha(static_cast<uint8_t>(a)));
            break;
        }
        case Kind::Hat: {
            at.y += 0.5f * GRAVITY * scale * age * age;
            const float a = q.spin * age, c = std::cos(a), s = std::sin(a);
            const auto rot = [&](float x, float y) {
                return Vec2{at.x + x * c - y * s, at.y + x * s + y * c};
            };
            const float r = q.size;
            const Color col = fadeOut(q.color.withAlpha(255));
            p.fillConvex({rot(-r, 0), rot(r, 0), rot(r, r * 0.22f), rot(-r, r * 0.22f)}, col);
            p.fillConvex({rot(-r * 0.55f, 0), rot(-r * 0.45f, -r * 0.7f), rot(r * 0.45f, -r * 0.7f),
                          rot(r * 0.55f, 0)},
                         col);
            break;
        }
        case Kind::Ripple:
            p.ring(q.from, q.size * (0.3f + 0.7f * easeOutCubic(t)), 3.0f * scale, fadeOut(q.color));
            break;
        // Left to drawFlyers, which runs over the interface rather than in the level.
        case Kind::Flyer:
            break;
        }
    }
}

void Motion::drawFlyers(Painter& p, SDL_Texture* coin) const {
    for (const Particle& q : m_particles) {
        if (q.kind != Kind::Flyer) continue;
        const float t = std::clamp(ageOf(m_time, q.born) / q.life, 0.0f, 1.0f);
        // Ease in: it leaves slowly, then speeds to the counter on an arc.
        const float e = t * t * (3.0f - 2.0f * t);
        Vec2 at = q.from + q.velocity * e;
        // Lifts the path by up to a quarter of its vertical distance at the midpoint, so a purely
        // sideways flight stays straight.
        at.y -= std::sin(t * PI) * std::abs(q.velocity.y) * 0.25f;
        // Swells on the way and lands smaller: 1.19 times the size at the midpoint, 0.7 at the
        // counter.
        const float d = q.size * (1.0f + 0.4f * std::sin(t * PI)) * (1.0f - 0.3f * t);
        if (coin != nullptr)
            p.blit(coin, {at.x - d * 0.5f, at.y - d * 0.5f, d, d});
        else
            p.fillCircle(at, d * 0.5f, Color::hex(0xFFCF3F));
    }
}

} // namespace ghost::sdl

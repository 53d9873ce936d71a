// What the screen does at the game's moments: a hunter spooked, the ghost caught, a coin taken.
#include "engine/render/Effects.h"
#include "game/figures/FigureParts.h"
#include "game/figures/GameFigures.h"

namespace ghost::game {

using namespace figures;

namespace {

// Without a dot, find gives npos and substr returns the whole id; "hunter.b" gives "hunter", and
// "hunter" stays as it is.
std::string baseOf(const std::string& id) {
    return id.substr(0, id.find('.'));
}

bool scared(const std::string& pose) {
    return pose == "spooked" || pose == "dead";
}

} // namespace

// A hunter that goes from spooked to dead is scared in both poses, so the burst plays once. For
// the ghost the old pose is not looked at: each call with the pose "dead" plays the effect.
void GameFigures::poseChanged(Effects& effects, const FigureMoment& figure, const std::string& from) {
    const std::string base = baseOf(figure.id);
    if (base == "hunter" && scared(figure.pose) && !scared(from))
        spook(effects, figure.at, figure.size);
    else if (base == "ghost" && figure.pose == "dead")
        caught(effects, figure.at, figure.size);
}

// Counts first, so that it is all or nothing: three coins removed together each get their effect,
// four get none. The id must be exactly "coin"; a longer id with a dot does not count.
void GameFigures::removed(Effects& effects, const std::vector<FigureMoment>& gone) {
    int coins = 0;
    for (const FigureMoment& f : gone)
        if (f.id == "coin") ++coins;
    // A whole level going away at once is not a handful of coins taken.
    if (coins > 3) return;
    for (const FigureMoment& f : gone)
        if (f.id == "coin") coinTaken(effects, f.at, f.size);
}

void GameFigures::spook(Effects& e, Vec2 at, float size) {
    using Kind = Particle::Kind;
    for (int i = 0; i < 10; ++i) {
        // Ten directions 36 degrees apart, each with a random nudge so that the ring looks uneven.
        const float a = static_cast<float>(i) / 10.0f * 2.0f * PI + e.random() * 0.5f;
        const float v = size * (1.2f + e.random() * 1.2f);
        // The vertical speed is flattened to 0.6 and then lifted by 0.3 of the size, so the puffs
        // spread as an oval that drifts upwards.
        e.spawn({Kind::Puff,
                 at,
                 {std::cos(a) * v, std::sin(a) * v * 0.6f - size * 0.3f},
                 size * 0.28f,
                 0.0f,
                 Color::hex(0xE8EAF6, 190),
                 0.0,
                 0.55f});
    }
    // The hat flies off and tumbles, under the shout.
    Particle hat{Kind::Tumbler,
                 {at.x, at.y - size * 1.0f},
                 {size * 1.6f, -size * 5.0f},
                 size * 0.55f,
                 9.0f,
                 Color::hex(0x7A4B2A),
                 0.0,
                 0.8f};
    // Brim and crown meet at y 0, the brim below and the crown above, so they hold together as one
    // hat.
    hat.pieces = {{{-1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.22f}, {-1.0f, 0.22f}},
                  {{-0.55f, 0.0f}, {-0.45f, -0.7f}, {0.45f, -0.7f}, {0.55f, 0.0f}}};
    // The hat is handed over here, so its pieces must be filled in before and it must not be used
    // afterwards.
    e.spawn(std::move(hat));
    Particle boo{Kind::Word,
                 {at.x, at.y - size * 1.9f},
                 {0.0f, -size * 0.8f},
                 size * 1.1f,
                 0.0f,
                 Color::hex(0xFFCF3F),
                 0.0,
                 0.9f};
    boo.text = "Boo!";
    e.spawn(std::move(boo));
}

void GameFigures::caught(Effects& e, Vec2 at, float size) {
    e.shakeLevel();
    for (int i = 0; i < 8; ++i) {
        // The offset also feeds the sideways speed, so wisps that start left of the middle drift
        // left and the group fans out as it rises. The draws keep a fixed order; swapping them
        // changes the picture for the same random sequence.
        const float x = (e.random() - 0.5f) * size * 1.2f;
        const float rise = e.random();
        const float width = e.random();
        const float sway = e.random();
        e.spawn({Particle::Kind::Wisp,
                 {at.x + x, at.y - size * 0.2f},
                 {x * 0.4f, -size * (1.4f + rise)},
                 size * (0.18f + width * 0.12f),
                 6.0f + sway * 4.0f,
                 Color::hex(0xF4F6FF, 170),
                 0.0,
                 1.1f});
    }
}

void GameFigures::coinTaken(Effects& e, Vec2 at, float size) {
    // Only the speed is random; the angles are an even seventh of a turn apart. Even numbers
    // become glints and odd ones dots, four and three.
    for (int i = 0; i < 7; ++i) {
        const float a = static_cast<float>(i) / 7.0f * 2.0f * PI;
        const float v = size * (2.0f + e.random() * 1.5f);
        e.spawn({i % 2 == 0 ? Particle::Kind::Glint : Particle::Kind::Dot,
                 at,
                 {std::cos(a) * v, std::sin(a) * v},
                 size * 0.22f,
                 0.0f,
                 i % 2 == 0 ? Color::hex(0xFFF3B0) : Color::hex(0xFFCF3F),
                 0.0,
                 0.45f});
    }
    // Outside the loop, so each coin taken sends one flight to the counter, however many sparks it
    // throws.
    e.flyToCounter(at, size, "coin", Color::hex(0xFFCF3F));
}

} // namespace ghost::game

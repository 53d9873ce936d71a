/*
 * Draws the game's figures and icons from plain shapes, with no image files. The look id is split
 * at its first dot into a base, which picks the drawing, and a variant, which only the ghost uses.
 * Sizes are shares of half the look's diameter, so a figure scales as a whole, and movement is
 * worked out from the look's time. Later shapes cover earlier ones, so the order of calls within a
 * drawing runs from back to front. Between calls only the unknown ids already reported are
 * remembered.
 */
#include "engine/sdl/LookPainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Log.h"
#include "engine/sdl/Painter.h"

namespace ghost::sdl {

namespace {

constexpr float PI = 3.14159265358979f;

Color mix(Color a, Color b, float t) {
    auto ch = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(
            std::clamp(static_cast<float>(x) + (static_cast<float>(y) - x) * t, 0.0f, 255.0f));
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

/// A look's colour through its tint (rgb) and opacity.
Color paint(const LookDraw& l, Color c) {
    // The tint's own alpha is replaced by 255, so fading is left to the colour's alpha and the
    // opacity.
    Color t = c.modulate(l.tint.withAlpha(255));
    // An alpha of 200 at opacity 0.5 becomes 100; an opacity above 1 stops at 255.
    t.a = static_cast<uint8_t>(std::clamp(static_cast<float>(t.a) * l.opacity, 0.0f, 255.0f));
    return t;
}

// Screen y grows downwards, so rising angles run clockwise: 0 is right, PI / 2 is down.
Vec2 polar(Vec2 c, float r, float a) {
    return {c.x + std::cos(a) * r, c.y + std::sin(a) * r};
}

// Call it before the figure's own shapes, or it lies on top of them. It goes through paint and so
// fades with the figure.
void shadow(Painter& p, const LookDraw& l, Vec2 at, float rx) {
    p.fillEllipse(at, rx, rx * 0.3f, paint(l, Color::black().withAlpha(55)));
}

// s is half the width of the square the two strokes span, not the length of a stroke.
void cross(Painter& p, Vec2 c, float s, float w, Color col) {
    p.line({c.x - s, c.y - s}, {c.x + s, c.y + s}, w, col);
    p.line({c.x - s, c.y + s}, {c.x + s, c.y - s}, w, col);
}

} // namespace

// Only the part before the dot is checked, so a ghost with an unheard-of variant still counts as
// known.
bool LookPainter::knows(const std::string& lookId) {
    std::string base = lookId.substr(0, lookId.find('.'));
    // These are the names draw tests for. A new look has to be added in both places, or knows and
    // draw will disagree.
    static const std::set<std::string> known = {"ghost", "hunter",    "coin",     "tripod",   "marker",
                                                "blast", "coin_icon", "sound_on", "sound_off"};
    return known.count(base) != 0;
}

void LookPainter::draw(Painter& painter, const LookDraw& look) {
    // Comes before the lookup, so an unknown look too small or too faint to be seen is not
    // reported either.
    if (look.diameter <= 0.5f || look.opacity <= 0.0f) return;
    // "ghost.hat" gives "ghost" and "hat"; an id without a dot is all base, with an empty variant.
    auto dot = look.lookId.find('.');
    std::string base = look.lookId.substr(0, dot);
    std::string variant = dot == std::string::npos ? "" : look.lookId.substr(dot + 1);
    if (base == "ghost")
        ghost(painter, look, variant);
    else if (base == "hunter")
        hunter(painter, look);
    else if (base == "coin")
        coin(painter, look, true);
    else if (base == "coin_icon")
        coin(painter, look, false);
    else if (base == "tripod")
        tripod(painter, look);
    else if (base == "marker")
        marker(painter, look);
    else if (base == "blast")
        blast(painter, look);
    else if (base == "sound_on" || base == "sound_off")
        speaker(painter, look, base == "sound_on");
    else {
        // insert reports true only the first time, so an unknown id is logged once and not on each
        // frame.
        if (m_warned.insert(look.lookId).second)
            Log::warning("render: no drawing for look \"" + look.lookId + "\"");
        // A plain disc of the look's full size stands in, so the object can still be seen.
        painter.fillCircle(look.centre, look.diameter * 0.5f, paint(look, Color::white()));
    }
}

// The parts hang from one head point and the squeeze factors sx (width) and sy (height), so they
// turn, bob and collapse together. An upright figure is posed by turn, any other by facing. Back
// to front come shadow, cape, body, face and headgear; a variant matching no branch leaves the
// plain ghost.
void LookPainter::ghost(Painter& p, const LookDraw& l, const std::string& variant) {
    const float r = l.diameter * 0.5f;
    const bool dead = l.pose == "dead";
    const bool running = l.pose == "run";
    // A turning figure (the shop) keeps most of its width, so it reads as a body turning
    // round, never as a card seen edge-on; its face slides towards the side it turns to.
    const float sx = l.upright ? 0.8f + 0.2f * std::abs(std::cos(l.turn)) : 1.0f;
    // The eyes close up faster than the body narrows: at a turn of 60 degrees the cosine is 0.5,
    // so sx is 0.9 and the spread 0.5. The floor of 0.35 keeps them apart in profile.
    const float eyeSpread = l.upright ? std::max(0.35f, std::abs(std::cos(l.turn))) : 1.0f;
    // A negative cosine means an upright figure has turned its back, so there is no face to draw.
    const bool face = !l.upright || std::cos(l.turn) >= 0.0f;
    // The bob is 6% of r up and down, three times as fast when running; a dead ghost lies still.
    const float bob =
        dead ? 0.0f : std::sin(static_cast<float>(l.time) * (running ? 9.0f : 3.0f)) * r * 0.06f;
    const float sy = dead ? 0.7f : 1.0f;
    Color body = l.bodyColor.visible() ? l.bodyColor : Color::hex(0xF4F6FF);
    if (dead) body = mix(body, Color::hex(0x8A8FA3), 0.55f);
    const Color bodyPaint = paint(l, body.withAlpha(dead ? 200 : 255));
    const Color ink = paint(l, Color::hex(0x1E2030));

    shadow(p, l, {l.centre.x, l.centre.y + r * 0.9f}, r * 0.65f * sx);
    // A living head rests 0.18 r above the centre. A dead one is squashed to 0.126 r and then
    // dropped by 0.3 r, which puts it 0.174 r below.
    const Vec2 head{l.centre.x, l.centre.y - r * 0.18f * sy + bob + (dead ? r * 0.3f : 0.0f)};
    const float R = r * 0.68f;

    // Drawn before the body, which hides its middle. What shows is the lower part, where it flares
    // to 1.25 R against the body's R.
    if (variant == "cape") {
        Color cape = paint(l, Color::hex(0x7B2FBE));
        p.fillConvex({{head.x - R * 0.9f * sx, head.y},
                      {head.x + R * 0.9f * sx, head.y},
                      {head.x + R * 1.25f * sx, head.y + r * 0.95f * sy},
                      {head.x - R * 1.25f * sx, head.y + r * 0.95f * sy}},
                     cape);
    }

    // Outline: a dome, straight sides and a wavy hem, fanned from inside the body.
    std::vector<Vec2> outline;
    const int dome = 20;
    // From PI to 2 PI, which with y downwards runs from the left side over the top to the right.
    for (int i = 0; i <= dome; ++i) {
        float a = PI + PI * static_cast<float>(i) / dome;
        outline.push_back({head.x + std::cos(a) * R * sx, head.y + std::sin(a) * R * sy});
    }
    const float hem = head.y + r * 0.72f * sy;
    const int waves = 3, perWave = 8;
    // The hem formula multiplies this by 10, so the waves slide back and forth by up to 1.2
    // radians.
    float sway = running ? std::sin(static_cast<float>(l.time) * 14.0f) * 0.12f : 0.0f;
    // Runs from right to left, carrying on where the dome ended. The other way round, the outline
    // would cross itself. The straight sides are simply the gaps between the two runs of points.
    for (int i = 0; i <= waves * perWave; ++i) {
        float t = static_cast<float>(i) / (waves * perWave);
        float x = head.x + R * sx - 2.0f * R * sx * t;
        float y = hem + std::sin(t * waves * 2.0f * PI + sway * 10.0f) * r * 0.1f * sy;
        outline.push_back({x, y});
    }
    // The wavy hem makes the outline non-convex, so it is fanned from a point inside the body and
    // not passed to fillConvex.
    p.fillFan({head.x, head.y + r * 0.2f * sy}, outline, bodyPaint, bodyPaint);
    // A dark tint (a locked character) would vanish on a dark background: a faint rim keeps
    // the silhouette readable.
    if (static_cast<int>(l.tint.r) + l.tint.g + l.tint.b < 120)
        p.polyline(outline, std::max(1.5f, r * 0.04f),
                   Color::hex(0x9AA3B8, static_cast<uint8_t>(160 * l.opacity)), true);

    if (face) {
        Vec2 look{0.0f, 0.0f};
        if (!l.upright)
            look = {std::cos(l.facing) * R * 0.14f, std::sin(l.facing) * R * 0.1f};
        else
            look = {std::sin(l.turn) * R * 0.45f * sx, 0.0f};
        // In profile sx is 0.8 and the spread 0.35, so the eyes sit 0.09 R either side of a point
        // shifted by 0.36 R: both stay on the side the figure turns to.
        Vec2 le{head.x - R * 0.32f * sx * eyeSpread + look.x, head.y + look.y};
        Vec2 re{head.x + R * 0.32f * sx * eyeSpread + look.x, head.y + look.y};
        if (dead) {
            cross(p, le, R * 0.12f, std::max(1.5f, R * 0.07f), ink);
            cross(p, re, R * 0.12f, std::max(1.5f, R * 0.07f), ink);
        } else {
            // Seen from the side the eyes narrow too, so they do not run into each other.
            const float eyeW = R * 0.12f * sx * (0.55f + 0.45f * eyeSpread);
            p.fillEllipse(le, eyeW, R * 0.18f, ink);
            p.fillEllipse(re, eyeW, R * 0.18f, ink);
            p.fillCircle({le.x + R * 0.04f, le.y - R * 0.06f}, R * 0.04f, paint(l, Color::white()));
            p.fillCircle({re.x + R * 0.04f, re.y - R * 0.06f}, R * 0.04f, paint(l, Color::white()));
        }
        // Running and spooked ghosts have an open mouth and dead ones a flat line; other poses get
        // none.
        Vec2 mouth{head.x + look.x, head.y + R * 0.38f + look.y};
        if (running || l.pose == "spooked")
            p.fillEllipse(mouth, R * 0.1f * sx, R * 0.14f, ink);
        else if (dead)
            p.line({mouth.x - R * 0.15f * sx, mouth.y}, {mouth.x + R * 0.15f * sx, mouth.y},
                   std::max(1.5f, R * 0.06f), ink);
        // The cheeks are placed from the eyes, so they follow the gaze without sums of their own.
        p.fillEllipse({le.x - R * 0.12f * sx, le.y + R * 0.25f}, R * 0.09f * sx, R * 0.05f,
                      paint(l, Color::hex(0xFF8FB1, 150)));
        p.fillEllipse({re.x + R * 0.12f * sx, re.y + R * 0.25f}, R * 0.09f * sx, R * 0.05f,
                      paint(l, Color::hex(0xFF8FB1, 150)));
    }

    // The top of the dome after bob and squash. Headgear placed from here rides along with the
    // head.
    const float top = head.y - R * sy;
    if (variant == "hat") {
        Color c = paint(l, Color::hex(0x22222E));
        p.fillRect({head.x - R * 0.75f * sx, top - R * 0.02f, R * 1.5f * sx, R * 0.16f}, c);
        p.fillRect({head.x - R * 0.45f * sx, top - R * 0.62f, R * 0.9f * sx, R * 0.62f}, c);
        // The band goes over the lower part of the hat, so it has to follow it.
        p.fillRect({head.x - R * 0.45f * sx, top - R * 0.2f, R * 0.9f * sx, R * 0.1f},
                   paint(l, Color::hex(0xC0392B)));
    } else if (variant == "crown") {
        Color c = paint(l, Color::hex(0xF5C542));
        float w = R * 0.6f * sx, b = top + R * 0.1f, h = R * 0.5f;
        p.fillConvex(
            {{head.x - w, b}, {head.x + w, b}, {head.x + w, b - h * 0.6f}, {head.x - w, b - h * 0.6f}}, c);
        // Three spikes share the band's full width of 2 w. Their feet start at 0.55 h, just inside
        // a band 0.6 h high, so no gap shows between them.
        const float spike = 2.0f * w / 3.0f;
        for (int i = 0; i < 3; ++i) {
            float x = head.x - w + spike * static_cast<float>(i);
            p.fillConvex({{x, b - h * 0.55f}, {x + spike, b - h * 0.55f}, {x + spike * 0.5f, b - h * 1.1f}},
                         c);
        }
        p.fillCircle({head.x, b - h * 0.3f}, R * 0.07f, paint(l, Color::hex(0xE74C3C)));
    } else if (variant == "bow") {
        Color c = paint(l, Color::hex(0xFF5FA2));
        Vec2 k{head.x + R * 0.45f * sx, top + R * 0.2f};
        p.fillConvex({k, {k.x - R * 0.35f * sx, k.y - R * 0.25f}, {k.x - R * 0.35f * sx, k.y + R * 0.2f}}, c);
        p.fillConvex({k, {k.x + R * 0.35f * sx, k.y - R * 0.25f}, {k.x + R * 0.35f * sx, k.y + R * 0.2f}}, c);
        // The knot comes last to cover the point where both loops meet.
        p.fillCircle(k, R * 0.1f, paint(l, Color::hex(0xD63384)));
    } else if (variant == "horns") {
        Color c = paint(l, Color::hex(0xD9443B));
        // The side factor mirrors one horn into two, leaning outwards: the foot is centred 0.5 R
        // from the middle and the tip is at 0.72 R. The foot starts below the top because the dome
        // has already curved down there.
        for (float side : {-1.0f, 1.0f}) {
            float x = head.x + side * R * 0.5f * sx;
            p.fillConvex({{x - R * 0.18f * sx, top + R * 0.25f},
                          {x + R * 0.18f * sx, top + R * 0.25f},
                          {x + side * R * 0.22f * sx, top - R * 0.35f}},
                         c);
        }
    } else if (variant == "glasses" && face) {
        Color c = paint(l, Color::hex(0x1E2030));
        float w = std::max(1.5f, R * 0.06f);
        p.ring({head.x - R * 0.32f * sx, head.y}, R * 0.22f, w, c);
        p.ring({head.x + R * 0.32f * sx, head.y}, R * 0.22f, w, c);
        // The rings sit 0.32 R out with a radius of 0.22 R, which leaves 0.1 R on either side for
        // the bridge at full width.
        p.line({head.x - R * 0.1f * sx, head.y}, {head.x + R * 0.1f * sx, head.y}, w, c);
    } else if (variant == "halo") {
        p.fillEllipse({head.x, top - R * 0.25f}, R * 0.55f * sx, R * 0.16f,
                      paint(l, Color::hex(0xFFE066, 220)));
    }
}

// Seen from above: stacked discs, with gadget, head and hair pushed along the facing by different
// amounts so that the direction can be read.
void LookPainter::hunter(Painter& p, const LookDraw& l) {
    const float r = l.diameter * 0.5f;
    // A spooked hunter is drawn just like a dead one: paler coat, grey gadget light and circling
    // dots.
    const bool dead = l.pose == "dead" || l.pose == "spooked";
    Color coat = l.bodyColor.visible() ? l.bodyColor : Color::hex(0x5D6B3A);
    if (dead) coat = mix(coat, Color::hex(0xD0D4DC), 0.5f);
    const Vec2 dir{std::cos(l.facing), std::sin(l.facing)};
    shadow(p, l, {l.centre.x, l.centre.y + r * 0.55f}, r * 0.75f);
    // The radar gadget pokes out in the walking direction.
    Vec2 tip = l.centre + dir * (r * 1.05f);
    p.line(l.centre, tip, std::max(2.0f, r * 0.22f), paint(l, Color::hex(0x3A3F4B)));
    p.fillCircle(tip, r * 0.16f, paint(l, dead ? Color::hex(0x777777) : Color::hex(0x47E36B)));
    p.fillCircle(l.centre, r * 0.62f, paint(l, coat));
    p.ring(l.centre, r * 0.62f, std::max(1.5f, r * 0.08f), paint(l, mix(coat, Color::black(), 0.35f)));
    Vec2 head = l.centre + dir * (r * 0.12f);
    p.fillCircle(head, r * 0.42f, paint(l, Color::hex(0x7A4B2A)));
    p.fillCircle(head, r * 0.28f, paint(l, Color::hex(0xF1C27D)));
    p.fillCircle(head + dir * (r * 0.05f), r * 0.18f, paint(l, Color::hex(0x8B5A2B)));
    if (dead) {
        // Three dots a third of a turn apart circle at 0.9 r, just outside the coat's 0.62 r.
        float t = static_cast<float>(l.time) * 6.0f;
        for (int i = 0; i < 3; ++i)
            p.fillCircle(polar(l.centre, r * 0.9f, t + static_cast<float>(i) * 2.0f * PI / 3.0f), r * 0.1f,
                         paint(l, Color::hex(0xFFF3A0)));
    }
    // An exclamation mark: the bar ends 0.1 r below m and the dot starts at 0.17 r, leaving a
    // small gap. It reaches 1.95 r above the centre, well outside the look's diameter, and comes
    // last so that a gadget pointing up cannot cover it.
    if (l.pose == "seen") {
        Color red = paint(l, Color::hex(0xFF3B30));
        Vec2 m{l.centre.x, l.centre.y - r * 1.5f};
        p.fillRoundedRect({m.x - r * 0.1f, m.y - r * 0.45f, r * 0.2f, r * 0.55f}, r * 0.08f, red);
        p.fillCircle({m.x, m.y + r * 0.28f}, r * 0.11f, red);
    }
}

void LookPainter::coin(Painter& p, const LookDraw& l, bool spin) {
    const float r = l.diameter * 0.5f;
    // The width follows the cosine to look like a turning disc, and the floor of a quarter keeps
    // it from vanishing edge-on. The icon stays at full width and has no shadow.
    float sx = spin ? std::max(0.25f, std::abs(std::cos(static_cast<float>(l.time) * 2.5f))) : 1.0f;
    if (spin) shadow(p, l, {l.centre.x, l.centre.y + r * 0.95f}, r * 0.6f);
    p.fillEllipse(l.centre, r * sx, r, paint(l, Color::hex(0xD99A1E)));
    p.fillEllipse(l.centre, r * 0.82f * sx, r * 0.82f, paint(l, Color::hex(0xF7C948)));
    p.fillEllipse(l.centre, r * 0.5f * sx, r * 0.5f, paint(l, Color::hex(0xF0B429)));
    p.fillEllipse({l.centre.x - r * 0.3f * sx, l.centre.y - r * 0.35f}, r * 0.18f * sx, r * 0.1f,
                  paint(l, Color::hex(0xFFFFFF, 170)), -0.6f);
}

void LookPainter::tripod(Painter& p, const LookDraw& l) {
    const float r = l.diameter * 0.5f;
    float pulse = 0.5f + 0.5f * std::sin(static_cast<float>(l.time) * 4.0f);
    // The glow swells from 0.82 to 0.98 r or less with the pulse while its alpha goes from 25 to
    // 55; it lies under the legs.
    p.fillCircle(l.centre, r * (0.9f + 0.08f * pulse),
                 paint(l, Color::hex(0xFF3B30, static_cast<uint8_t>(25 + 30 * pulse))));
    Color leg = paint(l, Color::hex(0x9A9EA8));
    for (int i = 0; i < 3; ++i) {
        // The angles come to 90, 210 and 330 degrees, so one leg points down the screen and two
        // point up and outwards.
        float a = -PI * 0.5f + static_cast<float>(i) * 2.0f * PI / 3.0f + PI;
        p.line(l.centre, polar(l.centre, r * 0.85f, a), std::max(2.0f, r * 0.12f), leg);
        p.fillCircle(polar(l.centre, r * 0.85f, a), r * 0.09f, leg);
    }
    // Covers the point where the legs meet, so it must follow them.
    p.fillRoundedRect({l.centre.x - r * 0.38f, l.centre.y - r * 0.3f, r * 0.76f, r * 0.6f}, r * 0.1f,
                      paint(l, Color::hex(0x4A4E5A)));
    p.fillCircle(l.centre, r * 0.2f, paint(l, Color::hex(0x111318)));
    p.fillCircle(l.centre, r * 0.1f, paint(l, Color::hex(0xFF3B30)));
}

void LookPainter::marker(Painter& p, const LookDraw& l) {
    const float r = l.diameter * 0.5f;
    float pulse = 0.5f + 0.5f * std::sin(static_cast<float>(l.time) * 6.0f);
    Color c = l.bodyColor.visible() ? l.bodyColor : Color::hex(0x6FE3FF);
    // Only this outer ring moves, between 0.7 and 0.85 r; the inner ring and the dot keep still
    // and mark the spot.
    p.ring(l.centre, r * (0.7f + 0.15f * pulse), std::max(2.0f, r * 0.12f), paint(l, c.withAlpha(220)));
    p.ring(l.centre, r * 0.35f, std::max(1.5f, r * 0.08f), paint(l, c.withAlpha(160)));
    p.fillCircle(l.centre, r * 0.12f, paint(l, c));
}

void LookPainter::blast(Painter& p, const LookDraw& l) {
    const float r = l.diameter * 0.5f;
    float t = static_cast<float>(l.time);
    std::vector<Vec2> star;
    const int spikes = 12;
    // 24 points, 15 degrees apart, alternate between full and half length while the star slowly
    // turns. The flicker factor stays within 0.8 and 1, so no spike passes r, and adding i to its
    // phase keeps the points from pulsing in step.
    for (int i = 0; i < spikes * 2; ++i) {
        float a = static_cast<float>(i) * PI / spikes + t * 1.5f;
        float rr =
            (i % 2 == 0 ? 1.0f : 0.5f) * r * (0.9f + 0.1f * std::sin(t * 18.0f + static_cast<float>(i)));
        star.push_back(polar(l.centre, rr, a));
    }
    // A star is not convex, so it is fanned from its centre, which sees each of its points.
    p.fillFan(l.centre, star, paint(l, Color::hex(0xFFF6B0, 230)), paint(l, Color::hex(0xFF7A1A, 170)));
    p.fillCircle(l.centre, r * 0.3f, paint(l, Color::hex(0xFFFFFF, 200)));
}

void LookPainter::speaker(Painter& p, const LookDraw& l, bool on) {
    const float r = l.diameter * 0.5f;
    Color c = paint(l, l.bodyColor.visible() ? l.bodyColor : Color::white());
    // The speaker sits left of the centre to leave room for the waves or the cross.
    Vec2 o{l.centre.x - r * 0.35f, l.centre.y};
    p.fillRect({o.x - r * 0.35f, o.y - r * 0.22f, r * 0.3f, r * 0.44f}, c);
    // The cone starts 0.05 r inside the box, so no seam shows between the two.
    p.fillConvex({{o.x - r * 0.1f, o.y - r * 0.22f},
                  {o.x + r * 0.3f, o.y - r * 0.6f},
                  {o.x + r * 0.3f, o.y + r * 0.6f},
                  {o.x - r * 0.1f, o.y + r * 0.22f}},
                 c);
    float w = std::max(1.5f, r * 0.1f);
    if (on) {
        for (int k = 1; k <= 2; ++k) {
            std::vector<Vec2> arc;
            // The two waves have radii of 0.5 and 0.75 r around the cone's mouth.
            float rr = r * (0.25f + 0.25f * static_cast<float>(k));
            // Nine points from -0.72 to 0.72 radians, an arc opening evenly about the direction to
            // the right.
            for (int i = -4; i <= 4; ++i)
                arc.push_back(polar({o.x + r * 0.3f, o.y}, rr, static_cast<float>(i) * 0.18f));
            p.polyline(arc, w, c);
        }
    } else {
        // The cross takes the place of the waves, so both icons keep much the same outline.
        cross(p, {l.centre.x + r * 0.45f, l.centre.y}, r * 0.22f, w, c);
    }
}

} // namespace ghost::sdl

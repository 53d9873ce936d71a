// The ghost made of flat shapes: the drawing when its art is missing.
#include <vector>

#include "game/figures/FigureParts.h"
#include "game/figures/GameFigures.h"

namespace ghost::game {

using namespace figures;

namespace {

/// Where the parts of one ghost go on screen.
struct GhostFrame {
    // Centre of the dome's circle, not of the whole figure; the bob and a dead ghost's drop are
    // already added, so parts placed from it move with the body.
    Vec2 head;
    float r = 0;    ///< half the figure's diameter
    float dome = 0; ///< the dome's radius
    float sx = 1;   ///< squeeze across for a turn about the vertical axis
    float sy = 1;   ///< squash of a dead ghost
    // False when an upright ghost has its back to the viewer; the face and the glasses are then
    // left out.
    bool face = true;
    bool dead = false;
    bool running = false;
    float top() const { return head.y - dome * sy; }
};

// Works out the placement once per drawing, so that body, face and accessory agree. With a
// diameter of 100 at rest, r is 50, the dome's radius is 34 and the head sits 9 above the centre.
GhostFrame frameFor(const FigureDraw& l) {
    GhostFrame f;
    f.r = l.diameter * 0.5f;
    f.dead = l.pose == "dead";
    f.running = l.pose == "run";
    f.sx = l.upright ? uprightTurnWidth(l.turn) : 1.0f;
    // The cosine of the turn is positive while the front points at the viewer. A figure that is
    // not upright always shows its face.
    f.face = !l.upright || std::cos(l.turn) >= 0.0f;
    f.sy = f.dead ? 0.7f : 1.0f;
    // The bob reaches 6 percent of r either way, 3 units for a diameter of 100, and swings three
    // times as fast in a run. A dead ghost lies still.
    const float bob =
        f.dead ? 0.0f : std::sin(static_cast<float>(l.time) * (f.running ? 9.0f : 3.0f)) * f.r * 0.06f;
    // Screen y grows downwards. For a dead ghost of diameter 100 the lift shrinks to 6.3 and the
    // drop adds 15, so the head ends 8.7 below the centre.
    f.head = {l.centre.x, l.centre.y - f.r * 0.18f * f.sy + bob + (f.dead ? f.r * 0.3f : 0.0f)};
    f.dome = f.r * 0.68f;
    return f;
}

/// The sheet: a dome, straight sides and a wavy hem, fanned from inside the body.
void ghostBody(Canvas& p, const FigureDraw& l, const GhostFrame& f) {
    Color body = l.bodyColor.visible() ? l.bodyColor : Color::hex(0xF4F6FF);
    if (f.dead) body = mix(body, Color::hex(0x8A8FA3), 0.55f);
    const Color bodyPaint = paint(l, body.withAlpha(f.dead ? 200 : 255));
    std::vector<Vec2> outline;
    const int domeSteps = 20;
    // From PI to 2 PI the sine is negative, so these 21 points run from the left end over the top
    // to the right end.
    for (int i = 0; i <= domeSteps; ++i) {
        float a = PI + PI * static_cast<float>(i) / domeSteps;
        outline.push_back({f.head.x + std::cos(a) * f.dome * f.sx, f.head.y + std::sin(a) * f.dome * f.sy});
    }
    const float hem = f.head.y + f.r * 0.72f * f.sy;
    const int waves = 3, perWave = 8;
    // Times 10 below, this shifts the phase of the hem by up to 1.2 radians, so the waves swing
    // sideways only while running.
    const float sway = f.running ? std::sin(static_cast<float>(l.time) * 14.0f) * 0.12f : 0.0f;
    // The hem runs back from right to left to carry the outline on in the same direction. Its
    // first point lies straight below the dome's last one and its last below the dome's first,
    // which makes the straight sides; reversing the loop would cross them.
    for (int i = 0; i <= waves * perWave; ++i) {
        float t = static_cast<float>(i) / (waves * perWave);
        float x = f.head.x + f.dome * f.sx - 2.0f * f.dome * f.sx * t;
        float y = hem + std::sin(t * waves * 2.0f * PI + sway * 10.0f) * f.r * 0.1f * f.sy;
        outline.push_back({x, y});
    }
    // The fan's centre has to stay between the dome and the hem: it is 0.2 r below the head, while
    // the hem's middle line is 0.72 r below. Both colours are the same, for a flat fill.
    p.fillFan({f.head.x, f.head.y + f.r * 0.2f * f.sy}, outline, bodyPaint, bodyPaint);
    // A dark tint (a locked character) would vanish on a dark background: a faint rim keeps
    // the silhouette readable.
    if (static_cast<int>(l.tint.r) + l.tint.g + l.tint.b < 120)
        p.polyline(outline, std::max(1.5f, f.r * 0.04f),
                   Color::hex(0x9AA3B8, static_cast<uint8_t>(160 * l.opacity)), true);
}

void ghostFace(Canvas& p, const FigureDraw& l, const GhostFrame& f) {
    const Color ink = paint(l, Color::hex(0x1E2030));
    const float rd = f.dome, sx = f.sx;
    // An upright ghost slides its features sideways with the turn, and not at all at turn 0. Seen
    // otherwise, they shift towards the facing: at facing 0 by 0.14 of the dome's radius to the
    // right.
    Vec2 look = l.upright ? Vec2{std::sin(l.turn) * rd * 0.25f * sx, 0.0f}
                          : Vec2{std::cos(l.facing) * rd * 0.14f, std::sin(l.facing) * rd * 0.1f};
    Vec2 le{f.head.x - rd * 0.32f * sx + look.x, f.head.y + look.y};
    Vec2 re{f.head.x + rd * 0.32f * sx + look.x, f.head.y + look.y};
    if (f.dead) {
        cross(p, le, rd * 0.12f, std::max(1.5f, rd * 0.07f), ink);
        cross(p, re, rd * 0.12f, std::max(1.5f, rd * 0.07f), ink);
    } else {
        p.fillEllipse(le, rd * 0.12f * sx, rd * 0.18f, ink);
        p.fillEllipse(re, rd * 0.12f * sx, rd * 0.18f, ink);
        p.fillCircle({le.x + rd * 0.04f, le.y - rd * 0.06f}, rd * 0.04f, paint(l, Color::white()));
        p.fillCircle({re.x + rd * 0.04f, re.y - rd * 0.06f}, rd * 0.04f, paint(l, Color::white()));
    }
    Vec2 mouth{f.head.x + look.x, f.head.y + rd * 0.38f + look.y};
    // At rest there is no mouth at all: it is open when running or spooked, and a flat line when
    // dead.
    if (f.running || l.pose == "spooked")
        p.fillEllipse(mouth, rd * 0.1f * sx, rd * 0.14f, ink);
    else if (f.dead)
        p.line({mouth.x - rd * 0.15f * sx, mouth.y}, {mouth.x + rd * 0.15f * sx, mouth.y},
               std::max(1.5f, rd * 0.06f), ink);
    const Color blush = paint(l, Color::hex(0xFF8FB1, 150));
    p.fillEllipse({le.x - rd * 0.12f * sx, le.y + rd * 0.25f}, rd * 0.09f * sx, rd * 0.05f, blush);
    p.fillEllipse({re.x + rd * 0.12f * sx, re.y + rd * 0.25f}, rd * 0.09f * sx, rd * 0.05f, blush);
}

// A trapezoid that widens from 1.8 to 2.5 dome radii. It has to be drawn before the body, which
// then covers its middle and leaves the edges showing.
void ghostCape(Canvas& p, const FigureDraw& l, const GhostFrame& f) {
    const float rd = f.dome, sx = f.sx;
    p.fillConvex({{f.head.x - rd * 0.9f * sx, f.head.y},
                  {f.head.x + rd * 0.9f * sx, f.head.y},
                  {f.head.x + rd * 1.25f * sx, f.head.y + f.r * 0.95f * f.sy},
                  {f.head.x - rd * 1.25f * sx, f.head.y + f.r * 0.95f * f.sy}},
                 paint(l, Color::hex(0x7B2FBE)));
}

// Everything hangs on the dome's top, so the hat follows the bob and sinks with the squash of a
// dead ghost.
void ghostHat(Canvas& p, const FigureDraw& l, const GhostFrame& f) {
    const float rd = f.dome, sx = f.sx, top = f.top();
    Color c = paint(l, Color::hex(0x22222E));
    p.fillRect({f.head.x - rd * 0.75f * sx, top - rd * 0.02f, rd * 1.5f * sx, rd * 0.16f}, c);
    p.fillRect({f.head.x - rd * 0.45f * sx, top - rd * 0.62f, rd * 0.9f * sx, rd * 0.62f}, c);
    // The band lies within the tall part of the hat, so it must be painted after it.
    p.fillRect({f.head.x - rd * 0.45f * sx, top - rd * 0.2f, rd * 0.9f * sx, rd * 0.1f},
               paint(l, Color::hex(0xC0392B)));
}

void ghostCrown(Canvas& p, const FigureDraw& l, const GhostFrame& f) {
    const float rd = f.dome, x0 = f.head.x;
    Color c = paint(l, Color::hex(0xF5C542));
    // The base sits a little below the dome's top, so that no gap shows over the curve.
    float w = rd * 0.6f * f.sx, b = f.top() + rd * 0.1f, h = rd * 0.5f;
    p.fillConvex({{x0 - w, b}, {x0 + w, b}, {x0 + w, b - h * 0.6f}, {x0 - w, b - h * 0.6f}}, c);
    // Three spikes share the full width of 2 w: with a dome radius of 34 and no turn, w is 20.4
    // and each spike is 13.6 wide. Their feet start at 0.55 h, inside the band that ends at 0.6 h,
    // which hides the joint.
    const float spike = 2.0f * w / 3.0f;
    for (int i = 0; i < 3; ++i) {
        float x = x0 - w + spike * static_cast<float>(i);
        p.fillConvex({{x, b - h * 0.55f}, {x + spike, b - h * 0.55f}, {x + spike * 0.5f, b - h * 1.1f}}, c);
    }
    p.fillCircle({x0, b - h * 0.3f}, rd * 0.07f, paint(l, Color::hex(0xE74C3C)));
}

void ghostBow(Canvas& p, const FigureDraw& l, const GhostFrame& f) {
    const float rd = f.dome, sx = f.sx;
    Color c = paint(l, Color::hex(0xFF5FA2));
    Vec2 k{f.head.x + rd * 0.45f * sx, f.top() + rd * 0.2f};
    p.fillConvex({k, {k.x - rd * 0.35f * sx, k.y - rd * 0.25f}, {k.x - rd * 0.35f * sx, k.y + rd * 0.2f}}, c);
    p.fillConvex({k, {k.x + rd * 0.35f * sx, k.y - rd * 0.25f}, {k.x + rd * 0.35f * sx, k.y + rd * 0.2f}}, c);
    // The knot comes last, to cover the point where both loops meet.
    p.fillCircle(k, rd * 0.1f, paint(l, Color::hex(0xD63384)));
}

void ghostHorns(Canvas& p, const FigureDraw& l, const GhostFrame& f) {
    const float rd = f.dome, sx = f.sx, top = f.top();
    Color c = paint(l, Color::hex(0xD9443B));
    // The feet are sunk below the dome's top because the round head is already lower at half its
    // width, by about 0.13 of the radius. The side's sign also leans each tip outwards.
    for (float side : {-1.0f, 1.0f}) {
        float x = f.head.x + side * rd * 0.5f * sx;
        p.fillConvex({{x - rd * 0.18f * sx, top + rd * 0.25f},
                      {x + rd * 0.18f * sx, top + rd * 0.25f},
                      {x + side * rd * 0.22f * sx, top - rd * 0.35f}},
                     c);
    }
}

void ghostGlasses(Canvas& p, const FigureDraw& l, const GhostFrame& f) {
    const float rd = f.dome, sx = f.sx;
    Color c = paint(l, Color::hex(0x1E2030));
    float w = std::max(1.5f, rd * 0.06f);
    p.ring({f.head.x - rd * 0.32f * sx, f.head.y}, rd * 0.22f, w, c);
    p.ring({f.head.x + rd * 0.32f * sx, f.head.y}, rd * 0.22f, w, c);
    // Without a turn the bridge ends just where the rings begin: 0.32 less 0.22 leaves 0.1 of the
    // dome's radius on each side.
    p.line({f.head.x - rd * 0.1f * sx, f.head.y}, {f.head.x + rd * 0.1f * sx, f.head.y}, w, c);
}

void ghostHalo(Canvas& p, const FigureDraw& l, const GhostFrame& f) {
    // The halo floats free: its centre is 0.25 dome radii above the top and its half height 0.16,
    // which leaves a gap of 0.09.
    p.fillEllipse({f.head.x, f.top() - f.dome * 0.25f}, f.dome * 0.55f * f.sx, f.dome * 0.16f,
                  paint(l, Color::hex(0xFFE066, 220)));
}

} // namespace

// Paints from back to front, so the order of the calls decides what covers what. An unknown or
// empty variant gives the plain ghost.
void GameFigures::ghost(Canvas& p, const FigureDraw& l, const std::string& variant) {
    const GhostFrame f = frameFor(l);
    // Placed from the figure's centre and not from the head, so the shadow stays put while the
    // ghost bobs.
    shadow(p, l, {l.centre.x, l.centre.y + f.r * 0.9f}, f.r * 0.65f * f.sx);
    if (variant == "cape") ghostCape(p, l, f);
    ghostBody(p, l, f);
    if (f.face) ghostFace(p, l, f);
    if (variant == "hat")
        ghostHat(p, l, f);
    else if (variant == "crown")
        ghostCrown(p, l, f);
    else if (variant == "bow")
        ghostBow(p, l, f);
    else if (variant == "horns")
        ghostHorns(p, l, f);
    else if (variant == "glasses" && f.face)
        ghostGlasses(p, l, f);
    else if (variant == "halo")
        ghostHalo(p, l, f);
}

} // namespace ghost::game

// The figures made of flat shapes: the drawings without art, and the fallbacks when it is missing.
#include <vector>

#include "game/figures/FigureParts.h"
#include "game/figures/GameFigures.h"

namespace ghost::game {

using namespace figures;

// Draws the hunter from above, from back to front. Every size is a share of r, half the diameter,
// so the figure scales as a whole.
void GameFigures::hunter(Canvas& p, const FigureDraw& l) {
    const float r = l.diameter * 0.5f;
    // Spooked and dead share one look: a paler coat, a grey light on the gadget and circling dots.
    const bool dead = l.pose == "dead" || l.pose == "spooked";
    Color coat = l.bodyColor.visible() ? l.bodyColor : Color::hex(0x5D6B3A);
    if (dead) coat = mix(coat, Color::hex(0xD0D4DC), 0.5f);
    // A unit vector: facing 0 points right and, as y grows downwards, a quarter turn points down
    // the screen.
    const Vec2 dir{std::cos(l.facing), std::sin(l.facing)};
    shadow(p, l, {l.centre.x, l.centre.y + r * 0.55f}, r * 0.75f);
    // The radar gadget pokes out in the walking direction.
    Vec2 tip = l.centre + dir * (r * 1.05f);
    // The line starts at the centre, but the body painted later covers the first 0.62 r of it, so
    // only the outer part up to 1.05 r shows.
    p.line(l.centre, tip, std::max(2.0f, r * 0.22f), paint(l, Color::hex(0x3A3F4B)));
    p.fillCircle(tip, r * 0.16f, paint(l, dead ? Color::hex(0x777777) : Color::hex(0x47E36B)));
    p.fillCircle(l.centre, r * 0.62f, paint(l, coat));
    p.ring(l.centre, r * 0.62f, std::max(1.5f, r * 0.08f), paint(l, mix(coat, Color::black(), 0.35f)));
    Vec2 head = l.centre + dir * (r * 0.12f);
    // Three shrinking circles, each leaving a rim of the one below. The last is pushed a little
    // further forward, which helps to show the facing.
    p.fillCircle(head, r * 0.42f, paint(l, Color::hex(0x7A4B2A)));
    p.fillCircle(head, r * 0.28f, paint(l, Color::hex(0xF1C27D)));
    p.fillCircle(head + dir * (r * 0.05f), r * 0.18f, paint(l, Color::hex(0x8B5A2B)));
    if (dead) {
        // Six radians a second is about one round per second; the three dots keep a third of a
        // turn between them.
        float t = static_cast<float>(l.time) * 6.0f;
        for (int i = 0; i < 3; ++i)
            p.fillCircle(polar(l.centre, r * 0.9f, t + static_cast<float>(i) * 2.0f * PI / 3.0f), r * 0.1f,
                         paint(l, Color::hex(0xFFF3A0)));
    }
    // Drawn last, to lie over the figure, and placed straight up on the screen whatever the
    // facing.
    if (l.pose == "seen") seenMark(p, l, {l.centre.x, l.centre.y - r * 1.5f});
}

// The point m is the lower end of the bar, not the middle of the mark. The bar reaches from 0.4 r
// above it down to it, and the dot starts 0.02 r below, all within the white disc.
void GameFigures::seenMark(Canvas& p, const FigureDraw& l, Vec2 m) {
    const float r = l.diameter * 0.5f;
    Color red = paint(l, Color::hex(0xFF5A5F));
    p.fillCircle({m.x, m.y - r * 0.1f}, r * 0.42f, paint(l, Color::white()));
    p.fillRoundedRect({m.x - r * 0.09f, m.y - r * 0.4f, r * 0.18f, r * 0.4f}, r * 0.08f, red);
    p.fillCircle({m.x, m.y + r * 0.12f}, r * 0.1f, red);
}

void GameFigures::coin(Canvas& p, const FigureDraw& l, bool spin) {
    const float r = l.diameter * 0.5f;
    // The width follows the cosine, as for a disc turning about its vertical axis. The floor of
    // 0.25 keeps the coin from thinning to nothing when seen edge on; abs makes the back look like
    // the front.
    float sx = spin ? std::max(0.25f, std::abs(std::cos(static_cast<float>(l.time) * 2.5f))) : 1.0f;
    if (spin) shadow(p, l, {l.centre.x, l.centre.y + r * 0.95f}, r * 0.6f);
    p.fillEllipse(l.centre, r * sx, r, paint(l, Color::hex(0xD99A1E)));
    p.fillEllipse(l.centre, r * 0.82f * sx, r * 0.82f, paint(l, Color::hex(0xF7C948)));
    p.fillEllipse(l.centre, r * 0.5f * sx, r * 0.5f, paint(l, Color::hex(0xF0B429)));
    // The highlight's offset is squeezed like its width, so it stays on the coin's face during the
    // spin.
    p.fillEllipse({l.centre.x - r * 0.3f * sx, l.centre.y - r * 0.35f}, r * 0.18f * sx, r * 0.1f,
                  paint(l, Color::hex(0xFFFFFF, 170)), -0.6f);
}

void GameFigures::tripod(Canvas& p, const FigureDraw& l) {
    const float r = l.diameter * 0.5f;
    // Moves the sine from -1..1 to 0..1. The glow then breathes between 0.9 and 0.98 r, with an
    // alpha from 25 to 55, well within a byte.
    float pulse = 0.5f + 0.5f * std::sin(static_cast<float>(l.time) * 4.0f);
    p.fillCircle(l.centre, r * (0.9f + 0.08f * pulse),
                 paint(l, Color::hex(0xFF3B30, static_cast<uint8_t>(25 + 30 * pulse))));
    Color leg = paint(l, Color::hex(0x9A9EA8));
    for (int i = 0; i < 3; ++i) {
        // The terms add up to a quarter turn for the first leg, which points straight down; the
        // others follow at thirds of a turn.
        float a = -PI * 0.5f + static_cast<float>(i) * 2.0f * PI / 3.0f + PI;
        p.line(l.centre, polar(l.centre, r * 0.85f, a), std::max(2.0f, r * 0.12f), leg);
        p.fillCircle(polar(l.centre, r * 0.85f, a), r * 0.09f, leg);
    }
    // Painted after the legs to hide where they meet.
    p.fillRoundedRect({l.centre.x - r * 0.38f, l.centre.y - r * 0.3f, r * 0.76f, r * 0.6f}, r * 0.1f,
                      paint(l, Color::hex(0x4A4E5A)));
    p.fillCircle(l.centre, r * 0.2f, paint(l, Color::hex(0x111318)));
    p.fillCircle(l.centre, r * 0.1f, paint(l, Color::hex(0xFF3B30)));
}

void GameFigures::marker(Canvas& p, const FigureDraw& l) {
    const float r = l.diameter * 0.5f;
    float pulse = 0.5f + 0.5f * std::sin(static_cast<float>(l.time) * 6.0f);
    Color c = l.bodyColor.visible() ? l.bodyColor : Color::hex(0x6FE3FF);
    // Only the outer ring pulses, between 0.7 and 0.85 r; the inner ring and the dot keep the
    // exact spot steady.
    p.ring(l.centre, r * (0.7f + 0.15f * pulse), std::max(2.0f, r * 0.12f), paint(l, c.withAlpha(220)));
    p.ring(l.centre, r * 0.35f, std::max(1.5f, r * 0.08f), paint(l, c.withAlpha(160)));
    p.fillCircle(l.centre, r * 0.12f, paint(l, c));
}

void GameFigures::blast(Canvas& p, const FigureDraw& l) {
    const float r = l.diameter * 0.5f;
    float t = static_cast<float>(l.time);
    std::vector<Vec2> star;
    const int spikes = 12;
    for (int i = 0; i < spikes * 2; ++i) {
        // The 24 points are 15 degrees apart, and the whole star turns with time.
        float a = static_cast<float>(i) * PI / spikes + t * 1.5f;
        // Even points are tips and odd ones inner corners at half the length. The index in the
        // phase makes each point flicker at its own moment; tips stay between 0.8 and 1 r, so the
        // star never outgrows the diameter.
        float rr =
            (i % 2 == 0 ? 1.0f : 0.5f) * r * (0.9f + 0.1f * std::sin(t * 18.0f + static_cast<float>(i)));
        star.push_back(polar(l.centre, rr, a));
    }
    p.fillFan(l.centre, star, paint(l, Color::hex(0xFFF6B0, 230)), paint(l, Color::hex(0xFF7A1A, 170)));
    p.fillCircle(l.centre, r * 0.3f, paint(l, Color::hex(0xFFFFFF, 200)));
}

void GameFigures::speaker(Canvas& p, const FigureDraw& l, bool on) {
    const float r = l.diameter * 0.5f;
    Color c = paint(l, l.bodyColor.visible() ? l.bodyColor : Color::white());
    // The speaker stands left of the centre to leave room for the waves or the cross on the right.
    Vec2 o{l.centre.x - r * 0.35f, l.centre.y};
    p.fillRect({o.x - r * 0.35f, o.y - r * 0.22f, r * 0.3f, r * 0.44f}, c);
    // The cone begins 0.05 r inside the box, so no seam shows between them.
    p.fillConvex({{o.x - r * 0.1f, o.y - r * 0.22f},
                  {o.x + r * 0.3f, o.y - r * 0.6f},
                  {o.x + r * 0.3f, o.y + r * 0.6f},
                  {o.x - r * 0.1f, o.y + r * 0.22f}},
                 c);
    float w = std::max(1.5f, r * 0.1f);
    if (on) {
        for (int k = 1; k <= 2; ++k) {
            std::vector<Vec2> arc;
            // Gives radii of 0.5 and 0.75 r around the cone's mouth. Nine points per arc span
            // about 41 degrees either side of straight right.
            float rr = r * (0.25f + 0.25f * static_cast<float>(k));
            for (int i = -4; i <= 4; ++i)
                arc.push_back(polar({o.x + r * 0.3f, o.y}, rr, static_cast<float>(i) * 0.18f));
            p.polyline(arc, w, c);
        }
    } else {
        cross(p, {l.centre.x + r * 0.45f, l.centre.y}, r * 0.22f, w, c);
    }
}

void GameFigures::pauseIcon(Canvas& p, const FigureDraw& l) {
    // Two rounded bars, as wide apart as each is wide.
    const float r = l.diameter * 0.5f;
    const Color c = paint(l, l.bodyColor.visible() ? l.bodyColor : Color::white());
    const float w = r * 0.36f, h = r * 1.1f, gap = r * 0.3f;
    for (float side : {-1.0f, 1.0f}) {
        // x is the left edge of a bar. For a diameter of 100, w is 18 and the gap 15, so the bars
        // cover -25.5 to -7.5 and 7.5 to 25.5 around the centre.
        const float x = l.centre.x + side * (gap * 0.5f + w * 0.5f) - w * 0.5f;
        p.fillRoundedRect({x, l.centre.y - h * 0.5f, w, h}, w * 0.3f, c);
    }
}

void GameFigures::star(Canvas& p, const FigureDraw& l, bool lit) {
    const float r = l.diameter * 0.5f;
    std::vector<Vec2> outline;
    for (int i = 0; i < 10; ++i) {
        // Points alternate between the tips and the inner corners, the first tip straight up.
        const float radius = i % 2 == 0 ? r : r * 0.45f;
        // In radians: the start is a quarter turn back, which is up on the screen, and each step
        // is 36 degrees, so ten points close the circle.
        const float angle = -1.5707964f + static_cast<float>(i) * 0.62831855f;
        outline.push_back(polar(l.centre, radius, angle));
    }
    // Lit or not, the outline is the same and only the colours change, so a star does not shift
    // when it lights up. The border follows the fill, to lie on top of it.
    if (lit) {
        p.fillFan(l.centre, outline, paint(l, Color::hex(0xFFF3B0)), paint(l, Color::hex(0xF2B632)));
        p.polyline(outline, std::max(1.5f, r * 0.06f), paint(l, Color::hex(0xB57A12)), true);
    } else {
        p.fillFan(l.centre, outline, paint(l, Color::hex(0x3A4160)), paint(l, Color::hex(0x2A2F48)));
        p.polyline(outline, std::max(1.5f, r * 0.06f), paint(l, Color::hex(0x7A82A0)), true);
    }
}

} // namespace ghost::game

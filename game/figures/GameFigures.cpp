/*
 * Draws a figure from its id, pose and time, by picture where there is one and by flat shapes
 * otherwise. draw() splits the id at the dot and tries the matching art method first; a false from
 * it means that nothing was painted, so the shape method can start on a clean place. The art
 * methods share one path: work out the tint, ask the canvas for a picture of the needed size, then
 * place it with motion computed from the look. The class has no fields, so animation follows from
 * the look's time, pose age, facing and turn.
 */
#include "game/figures/GameFigures.h"

#include <cstdio>
#include <memory>

#include "engine/Engine.h"
#include "engine/render/Canvas.h"
#include "game/figures/FigureParts.h"

namespace ghost::game {

using namespace figures;

namespace {

std::string cssColor(Color c) {
    // Exactly enough for "#", six hex digits and the terminating null.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

/// The art's colour multiplier: the tint, kept from pure black so a silhouette (a locked
/// character) still reads on the night background.
Color artTint(const FigureDraw& l) {
    Color t = l.tint.withAlpha(255);
    // Compares the sum of the channels: (40, 40, 39) adds up to 119 and is replaced, while (40,
    // 40, 40) is kept.
    if (static_cast<int>(t.r) + t.g + t.b < 120) t = Color::hex(0x3A3F66);
    t.a = static_cast<uint8_t>(std::clamp(l.opacity, 0.0f, 1.0f) * 255.0f);
    return t;
}

/// The copy's tint once the colour is baked into the texture: its opacity only.
Color opacityOf(Color tint) {
    return Color::white().withAlpha(tint.a);
}

int px(float v) {
    // At least one pixel, so a tiny figure never asks for a picture of zero size.
    return std::max(1, static_cast<int>(std::lround(v)));
}

} // namespace

bool GameFigures::draws(const std::string& id) const {
    // Only the part before the dot is checked, so "star.on" is known through "star" and an unknown
    // variant is accepted too. Without a dot, find() gives npos and substr() keeps the whole id.
    std::string base = id.substr(0, id.find('.'));
    static const std::set<std::string> known = {"ghost",     "hunter", "coin",      "tripod",
                                                "marker",    "blast",  "coin_icon", "sound_on",
                                                "sound_off", "pause",  "star"};
    return known.count(base) != 0;
}

// Returns true only when a picture was drawn; flat shapes, unknown ids and figures too small or
// fully transparent give false. The diameter check also keeps zero sizes out of the divisions
// further down.
bool GameFigures::draw(Canvas& painter, const FigureDraw& look) {
    if (look.diameter <= 0.5f || look.opacity <= 0.0f) return false;
    auto dot = look.id.find('.');
    std::string base = look.id.substr(0, dot);
    std::string variant = dot == std::string::npos ? "" : look.id.substr(dot + 1);
    if (base == "ghost") {
        if (ghostArt(painter, look, variant)) return true;
        ghost(painter, look, variant);
    } else if (base == "hunter") {
        if (hunterArt(painter, look)) return true;
        hunter(painter, look);
    } else if (base == "coin" || base == "coin_icon") {
        if (coinArt(painter, look, base == "coin")) return true;
        coin(painter, look, base == "coin");
    } else if (base == "tripod") {
        if (tripodArt(painter, look)) return true;
        tripod(painter, look);
    } else if (base == "marker")
        marker(painter, look);
    else if (base == "blast")
        blast(painter, look);
    else if (base == "sound_on" || base == "sound_off")
        speaker(painter, look, base == "sound_on");
    else if (base == "pause")
        pauseIcon(painter, look);
    else if (base == "star")
        star(painter, look, variant == "on");
    return false;
}

bool GameFigures::ghostArt(Canvas& p, const FigureDraw& l, const std::string& variant) {
    const std::string name = variant.empty() ? "ghost" : "ghost-" + variant;
    const bool dead = l.pose == "dead", running = l.pose == "run";
    std::string css;
    if (l.bodyColor.visible()) css += ".body{fill:" + cssColor(l.bodyColor) + " !important}";
    if (dead)
        css += "#face{display:none !important}#face-dead{display:inline !important}";
    else if (running || l.pose == "spooked")
        css += "#face{display:none !important}#face-run{display:inline !important}";
    // The body (60 of the drawing's 100 units across) spans the look's diameter.
    const float w = l.diameter * 100.0f / 60.0f, h = w * 1.2f;
    // A turn past the side shows the figure mirrored; a mirrored texture keeps the blit plain.
    const bool away = l.upright && std::cos(l.turn) < 0.0f;
    // A turning figure is drawn at its turned width, so its copy stays unscaled: the size
    // buckets keep that to a few textures per figure.
    const float turned = l.upright ? uprightTurnWidth(l.turn) : 1.0f;
    Color tint = artTint(l);
    // The grey borrows the tint's alpha, so the blend changes the colour and leaves the opacity
    // alone.
    if (dead) tint = mix(tint, Color::hex(0x8A8FA3, tint.a), 0.45f);
    Picture tex = p.art(name, px(w * turned), px(h), css, away, tint);
    if (!tex) return false;
    const float t = static_cast<float>(l.time);
    // Running triples the pace of the bob but not its height, which stays within 5% of the
    // diameter; a dead ghost keeps still.
    const float bob = dead ? 0.0f : std::sin(t * (running ? 9.0f : 3.0f)) * l.diameter * 0.05f;
    float sx = turned;
    float sy = 1.0f;
    if (dead) {
        sy = 0.78f;
        sx *= 1.1f;
    } else {
        // Breathing: a slow squash and stretch that keeps the hem on the ground.
        const float breathe = std::sin(t * (running ? 9.0f : 3.0f) + 1.2f) * 0.03f;
        sx *= 1.0f + breathe;
        sy *= 1.0f - breathe;
    }
    // Leans up to 10 degrees along the run: facing 0 gives 10, facing PI gives -10, straight up or
    // down about 0. An upright figure takes the sway of its turn instead.
    float lean = running ? std::cos(l.facing) * 10.0f : 0.0f;
    if (l.upright) lean = uprightSway(l.turn);
    const float dw = w * sx, dh = h * sy;
    // The drawing's body centre (50, 62 of 100 x 120) sits on the figure's place.
    ScreenRect dst{l.centre.x - dw * 0.5f, l.centre.y - dh * (62.0f / 120.0f) + bob, dw, dh};
    p.blitLeaning(tex, dst, opacityOf(tint), lean);
    return true;
}

bool GameFigures::hunterArt(Canvas& p, const FigureDraw& l) {
    const bool scared = l.pose == "spooked" || l.pose == "dead";
    std::string css;
    if (l.bodyColor.visible()) css += ".coat{fill:" + cssColor(l.bodyColor) + " !important}";
    if (scared) css += "#hat{display:none !important}#scared{display:inline !important}";
    const float w = l.diameter * 1.7f, h = w * 1.2f;
    // The small margin matters for a hunter facing straight up or down: the cosine there is about
    // 0 and may round to just below it, which would mirror the picture.
    const bool left = std::cos(l.facing) < -0.05f;
    const Color tint = artTint(l);
    Picture tex = p.art("hunter", px(w), px(h), css, left, tint);
    if (!tex) return false;
    const float t = static_cast<float>(l.time);
    float lift = 0.0f, squash = 1.0f;
    if (scared) {
        // A jump in fright, then a squash on landing.
        const float age = static_cast<float>(l.poseAge);
        // The jump peaks halfway, at 0.225 s, 0.7 of the diameter high, so 28 for a diameter of
        // 40. From 0.45 s to 0.6 s the figure squashes to at most 88% of its height, and after
        // that it stands at full size.
        if (age < 0.45f)
            lift = std::sin(age / 0.45f * PI) * l.diameter * 0.7f;
        else if (age < 0.6f)
            squash = 1.0f - 0.12f * std::sin((age - 0.45f) / 0.15f * PI);
    }
    const bool walking = l.pose == "run" || l.pose == "idle";
    const float step = walking ? std::abs(std::sin(t * 9.0f)) * l.diameter * 0.06f : 0.0f;
    const float wobble = walking ? std::sin(t * 9.0f) * 4.0f : (scared ? std::sin(t * 40.0f) * 5.0f : 0.0f);
    // Width grows by what height loses: a squash of 0.88 gives a width of 1.12. The rectangle
    // below is hung from the feet, so the squash presses the figure down onto them.
    const float dh = h * squash, dw = w * (2.0f - squash);
    // Feet (y 110 of 120) a little below the figure's place, so it stands on it.
    ScreenRect dst{l.centre.x - dw * 0.5f,
                   l.centre.y + l.diameter * 0.45f - dh * (110.0f / 120.0f) - lift - step, dw, dh};
    // The shadow stays at ground level while the figure rises, and goes before the picture so that
    // it lies underneath.
    if (lift > 0.0f) shadow(p, l, {l.centre.x, l.centre.y + l.diameter * 0.45f}, l.diameter * 0.4f);
    // The wobble changes sign with the mirroring, so a hunter facing left moves as the mirror
    // image of one facing right.
    p.blitLeaning(tex, dst, opacityOf(tint), left ? -wobble : wobble);
    if (!scared) {
        // The lantern (81, 88 of 100 x 120) glows and flickers softly.
        const float flicker =
            0.6f + 0.25f * std::sin(t * 7.0f + l.centre.y * 0.07f) + 0.15f * std::sin(t * 17.0f);
        const float lx = left ? 1.0f - 81.0f / 100.0f : 81.0f / 100.0f;
        p.fillCircle({dst.x + dst.w * lx, dst.y + dst.h * (88.0f / 120.0f)},
                     dst.w * (0.13f + 0.03f * flicker),
                     paint(l, Color::hex(0xFFD27A, static_cast<uint8_t>(40 + 60 * flicker))));
    }
    if (l.pose == "seen") seenMark(p, l, {l.centre.x, dst.y - l.diameter * 0.15f});
    return true;
}

bool GameFigures::coinArt(Canvas& p, const FigureDraw& l, bool spin) {
    const Color tint = artTint(l);
    Picture tex = p.art("coin", px(l.diameter), px(l.diameter), {}, false, tint);
    if (!tex) return false;
    const float t = static_cast<float>(l.time);
    const float r = l.diameter * 0.5f;
    if (!spin) {
        p.blit(tex, {l.centre.x - r, l.centre.y - r, l.diameter, l.diameter}, opacityOf(tint));
        return true;
    }
    // The cosine's absolute value narrows and widens the coin like a spin; the floor of 0.2 keeps
    // it from vanishing when edge-on.
    const float sx = std::max(0.2f, std::abs(std::cos(t * 2.5f)));
    const float hover = std::sin(t * 3.0f) * r * 0.12f;
    shadow(p, l, {l.centre.x, l.centre.y + r * 1.05f}, r * 0.55f * (1.0f - hover / r * 0.5f));
    const Vec2 c{l.centre.x, l.centre.y - r * 0.15f + hover};
    p.blit(tex, {c.x - r * sx, c.y - r, l.diameter * sx, l.diameter}, opacityOf(tint));
    // Now and then a glint crosses the face.
    const float phase = std::fmod(t * 0.7f + l.centre.x * 0.013f, 1.0f);
    if (phase < 0.18f) {
        const float g = std::sin(phase / 0.18f * PI);
        glint(p, {c.x + r * 0.35f * sx, c.y - r * 0.45f}, r * 0.55f * g, paint(l, Color::hex(0xFFFBE6, 235)));
    }
    return true;
}

bool GameFigures::tripodArt(Canvas& p, const FigureDraw& l) {
    const float w = l.diameter * 1.35f, h = w * 1.2f;
    const Color tint = artTint(l);
    Picture tex = p.art("tripod", px(w), px(h), {}, false, tint);
    if (!tex) return false;
    const float t = static_cast<float>(l.time);
    // The lamp flickers softly, a little off the beat of its neighbours.
    const float flicker = 0.5f + 0.3f * std::sin(t * 5.0f + l.centre.x * 0.05f) + 0.2f * std::sin(t * 13.0f);
    const float r = l.diameter * 0.5f;
    // The halo goes under the picture and the lamp's glow over it, so the order of these draws
    // matters.
    p.fillCircle(l.centre, r * (0.95f + 0.1f * flicker),
                 paint(l, Color::hex(0xFF5A5F, static_cast<uint8_t>(22 + 30 * flicker))));
    // Puts the point 112 units down the 120-unit drawing a little below the figure's place. The
    // lamp is then found from this rectangle, so it follows any change here.
    ScreenRect dst{l.centre.x - w * 0.5f, l.centre.y + r * 0.35f - h * (112.0f / 120.0f), w, h};
    p.blit(tex, dst, opacityOf(tint));
    const Vec2 lamp{dst.x + w * 0.5f, dst.y + h * (31.0f / 120.0f)};
    p.fillCircle(lamp, w * (0.16f + 0.04f * flicker),
                 paint(l, Color::hex(0xFFF3B0, static_cast<uint8_t>(40 + 50 * flicker))));
    return true;
}

void registerFigures(Engine& engine) {
    // Finding a set that answers to "ghost" is taken as the sign that the figures were added
    // before.
    if (engine.figures().find("ghost") == nullptr) engine.figures().add(std::make_shared<GameFigures>());
}

} // namespace ghost::game

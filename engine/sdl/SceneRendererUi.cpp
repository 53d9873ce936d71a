// The interface: the night sky behind menus, panels, chunky buttons, labels and icons.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/render/DrawHelpers.h"
#include "engine/sdl/ArtCache.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/SceneRenderer.h"
#include "engine/sdl/TextRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace ghost::sdl {

using namespace draw;

namespace {

constexpr Color SKY_TOP = Color::hex(0x1B1F3B);
constexpr Color SKY_BOTTOM = Color::hex(0x2B2F5B);
constexpr float SIDE = 7.0f;      ///< a button's side below its face, pixels at 720p
constexpr double PANEL_IN = 0.28; ///< seconds a panel takes to slide in
constexpr Color TEXT_SHADOW = Color::hex(0x12142B);
constexpr Color MAIN_ACTION = Color::hex(0xFFB347);

Color lighten(Color c, float t) {
    auto ch = [t](uint8_t v) {
        return static_cast<uint8_t>(static_cast<float>(v) + static_cast<float>(255 - v) * t);
    };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

Color darken(Color c, float t) {
    auto ch = [t](uint8_t v) { return static_cast<uint8_t>(static_cast<float>(v) * (1.0f - t)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

bool coversScreen(const ScreenRect& b, Vec2 screen) {
    return b.x <= 0.5f && b.y <= 0.5f && b.x + b.w >= screen.x - 0.5f && b.y + b.h >= screen.y - 0.5f;
}

bool isCount(const std::string& s) {
    return !s.empty() && s.size() < 15 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

ScreenRect moved(ScreenRect r, Vec2 by) {
    return {r.x + by.x, r.y + by.y, r.w, r.h};
}

bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool showsText(const GameObject& g) {
    const auto* label = g.getComponent<TextLabel>();
    return label != nullptr && label->enabled() && !label->text().empty();
}

/// Whether rect puts text on screen: its own label, or a label below it with no rect of its own.
bool hasCaption(const GameObject& o, bool self) {
    if (!self && (!o.activeSelf() || o.getComponent<UiRect>() != nullptr)) return false;
    if (showsText(o)) return true;
    for (const GameObject* child : o.children())
        if (hasCaption(*child, false)) return true;
    return false;
}

} // namespace

void SceneRenderer::noteTextRects(const Engine& engine, Vec2 screenSize) {
    m_textRects.clear();
    for (const UiRect* r : UiSystem::drawOrder(engine))
        if (r->gameObject().activeInHierarchy() && hasCaption(r->gameObject(), true))
            m_textRects.push_back(moved(r->screenRect(screenSize), slideOf(*r, screenSize)));
}

Vec2 SceneRenderer::slideOf(const UiRect& rect, Vec2 screen) {
    // A panel over the game rises into place with a small overshoot; what it holds comes along.
    for (const GameObject* o = &rect.gameObject(); o != nullptr; o = o->parent()) {
        const auto* r = o->getComponent<UiRect>();
        if (r == nullptr || !r->blocksPointer || coversScreen(r->screenRect(screen), screen)) continue;
        const float t = static_cast<float>(m_effects.shownFor(r) / PANEL_IN);
        if (t >= 1.0f) return {};
        return {0.0f, (1.0f - easeOutBack(t)) * 70.0f * UiRect::scaleFor(screen)};
    }
    return {};
}

void SceneRenderer::drawSky(const ScreenRect& box, double time) {
    prepareSky(box);
    drawSkyPicture(box);
    drawStars(box, time);
}

void SceneRenderer::prepareSky(const ScreenRect& box) {
    // The sky is static but for its stars: it is painted once per size and then copied.
    if (m_sky != nullptr && m_skySize == Vec2{box.w, box.h}) return;
    SDL_Renderer* r = m_painter.renderer();
    const int w = std::max(1, static_cast<int>(std::lround(box.w))),
              h = std::max(1, static_cast<int>(std::lround(box.h)));
    if (m_askOnly) paintSky(box, w);
    // A sky painted again at its size (its art came) paints over the same texture.
    int tw = 0, th = 0;
    if (m_sky != nullptr &&
        (SDL_QueryTexture(m_sky, nullptr, nullptr, &tw, &th) != 0 || tw != w || th != h)) {
        m_painter.release(m_sky);
        m_sky = nullptr;
    }
    if (m_askOnly) {
        m_skyToMake = {w, h};
        return;
    }
    ++m_skyMade;
    if (m_sky == nullptr)
        m_sky = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    m_skySize = {box.w, box.h};
    m_painter.flush();
    if (m_sky == nullptr || !m_painter.setTarget(m_sky)) {
        m_painter.release(m_sky);
        m_sky = nullptr;
        return;
    }
    const uint64_t standIns = m_art != nullptr ? m_art->standIns() : 0;
    paintSky(box, w);
    m_painter.setTarget(nullptr);
    SDL_SetTextureBlendMode(m_sky, SDL_BLENDMODE_NONE);
    // Drawn with art still to make (shown scaled): drawn again once it is made.
    if (m_art != nullptr && m_art->standIns() != standIns) m_skySize = {};
}

void SceneRenderer::paintSky(const ScreenRect& box, int width) {
    const float shortSide = std::min(box.w, box.h);
    m_painter.fillGradientRect({0, 0, box.w, box.h}, SKY_TOP, SKY_BOTTOM);
    if (m_art == nullptr) return;
    const float moon = shortSide * 0.34f;
    if (SDL_Texture* t = m_art->texture("moon", static_cast<int>(moon), static_cast<int>(moon)))
        m_painter.blit(t, {box.w * 0.15f - moon * 0.5f, box.h * 0.24f - moon * 0.5f, moon, moon});
    // Taller in a tall window, so its lower half is a hillside, not empty sky.
    const float hillsH = box.h > box.w ? box.h * 0.3f : std::max(box.h * 0.16f, box.w / 3.2f * 0.5f);
    if (SDL_Texture* t = m_art->texture("night", width, static_cast<int>(hillsH)))
        m_painter.blit(t, {0, box.h - hillsH, box.w, hillsH});
}

void SceneRenderer::drawSkyPicture(const ScreenRect& box) {
    // The picture's version: a sky made anew may reuse the address of the one before.
    m_painter.note(m_skyMade);
    if (m_sky != nullptr)
        m_painter.blit(m_sky, box);
    else
        m_painter.fillGradientRect(box, SKY_TOP, SKY_BOTTOM);
}

void SceneRenderer::drawStars(const ScreenRect& box, double time) {
    // Stars twinkle, each on its own beat.
    const float s = std::min(box.w, box.h) / 720.0f;
    for (int i = 0; i < 36; ++i) {
        const float fx = std::fmod(static_cast<float>(i) * 0.6180339f + 0.11f, 1.0f);
        const float fy = std::fmod(static_cast<float>(i * i) * 0.3819660f + 0.07f, 0.7f);
        const float tw =
            0.5f + 0.5f * std::sin(static_cast<float>(time) * (1.3f + fx) + static_cast<float>(i));
        const Vec2 c{box.x + fx * box.w, box.y + fy * box.h};
        const float rad = (1.2f + 1.6f * std::fmod(fx * 7.0f, 1.0f)) * s;
        const ScreenRect reach{c.x - rad * 3.0f, c.y - rad * 3.0f, rad * 6.0f, rad * 6.0f};
        if (std::any_of(m_textRects.begin(), m_textRects.end(),
                        [&](const ScreenRect& t) { return overlaps(reach, t); }))
            continue;
        glint(m_canvas, c, rad * (2.0f + tw), Color::hex(0xF6E7B0, static_cast<uint8_t>(90 + 140 * tw)));
    }
}

const UiRect* SceneRenderer::coverOf(const Engine& engine, Vec2 screen) {
    // The last opaque sky over the whole screen: nothing drawn before it shows.
    const UiRect* cover = nullptr;
    for (const UiRect* r : UiSystem::drawOrder(engine))
        if (r->gameObject().activeInHierarchy() && isSky(*r, screen)) cover = r;
    return cover;
}

bool SceneRenderer::isSky(const UiRect& r, Vec2 screen) {
    return r.fill.a == 255 && r.gameObject().getComponent<Button>() == nullptr &&
           coversScreen(moved(r.screenRect(screen), slideOf(r, screen)), screen);
}

void SceneRenderer::drawUi(const Engine& engine, Vec2 screen, double time, const UiRect* cover) {
    if (cover != nullptr) prepareSky(moved(cover->screenRect(screen), slideOf(*cover, screen)));
    std::vector<Piece> pieces;
    bool started = cover == nullptr;
    for (const UiRect* r : UiSystem::drawOrder(engine)) {
        started = started || r == cover;
        if (!started || !r->gameObject().activeInHierarchy()) continue;
        if (isSky(*r, screen)) {
            pieces.push_back({r, Part::Sky});
            pieces.push_back({r, Part::Stars});
        } else {
            pieces.push_back({r, Part::Body});
        }
        if (!r->figureId.empty()) pieces.push_back({r, Part::Icon});
        pieces.push_back({r, Part::Labels});
        if (r == m_focus) pieces.push_back({r, Part::Ring});
    }
    if (cover == nullptr || !m_layered || m_askOnly) {
        for (const Piece& p : pieces)
            drawPiece(p, screen, time);
        return;
    }
    drawLayered(pieces, screen, time);
}

namespace {

/// Frames a moving piece must draw the same before the layer is made anew with it: half a
/// second at 60 Hz, so a figure that rests a moment between moves does not remake it.
constexpr int STEADY_FRAMES = 30;

bool touches(const std::vector<ScreenRect>& a, const ScreenRect& b) {
    return std::any_of(a.begin(), a.end(), [&](const ScreenRect& x) { return overlaps(x, b); });
}

ScreenRect around(const ScreenRect& a, const ScreenRect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

} // namespace

void SceneRenderer::drawLayered(const std::vector<Piece>& pieces, Vec2 screen, double time) {
    // What stays the same from frame to frame (the sky, the buttons at rest, text) is drawn
    // once into a picture of the screen, copied each frame with only what moves drawn over
    // it. A piece is known by a digest of its drawing calls: the same digest, the same
    // pixels. Where a moving piece lies under a piece of the picture drawn after it, that
    // spot is drawn anew from the sky up, in the order of the whole frame.
    std::vector<Drawn> drawn;
    drawn.reserve(pieces.size());
    std::vector<bool> inLayer(pieces.size(), false);
    bool ok = m_layer != nullptr && m_layerSize == screen && !m_layerParts.empty() && !m_remakeLayer;
    if (ok) {
        m_painter.blit(m_layer, {0, 0, screen.x, screen.y});
        size_t next = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            inLayer[i] = next < m_layerParts.size() && m_layerParts[next].rect == p.rect &&
                         m_layerParts[next].part == p.part;
            m_painter.beginProbe(inLayer[i] || !ok);
            drawPiece(p, screen, time);
            Painter::Probe probe = m_painter.endProbe();
            if (inLayer[i]) ok = ok && probe.digest == m_layerParts[next++].digest;
            drawn.push_back({p.rect, p.part, probe.digest, std::move(probe.boxes), std::move(probe.whole)});
        }
        ok = ok && next == m_layerParts.size();
    } else {
        for (const Piece& p : pieces) {
            m_painter.beginProbe(true);
            drawPiece(p, screen, time);
            Painter::Probe probe = m_painter.endProbe();
            drawn.push_back({p.rect, p.part, probe.digest, std::move(probe.boxes), std::move(probe.whole)});
        }
    }
    if (!ok) ok = remakeLayer(pieces, drawn, inLayer, screen, time);
    if (ok) redrawUnder(pieces, drawn, inLayer, screen, time);
    noteSteady(drawn, inLayer);
}

bool SceneRenderer::remakeLayer(const std::vector<Piece>& pieces, const std::vector<Drawn>& drawn,
                                std::vector<bool>& inLayer, Vec2 screen, double time) {
    m_remakeLayer = false;
    m_layerParts.clear();
    // The picture starts with the sky; a sky that changes leaves no picture to make.
    for (size_t i = 0; i < pieces.size(); ++i) {
        inLayer[i] = steadyFor(drawn[i]) >= 1 && (i > 0 || pieces[0].part == Part::Sky);
        if (i == 0 && !inLayer[0]) break;
        if (inLayer[i]) m_layerParts.push_back(drawn[i]);
    }
    SDL_Renderer* r = m_painter.renderer();
    if (!m_layerParts.empty() && (m_layer == nullptr || m_layerSize != screen)) {
        m_painter.release(m_layer);
        m_layer = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    std::max(1, static_cast<int>(std::lround(screen.x))),
                                    std::max(1, static_cast<int>(std::lround(screen.y))));
        m_layerSize = screen;
    }
    m_painter.flush();
    if (m_layerParts.empty() || m_layer == nullptr || !m_painter.setTarget(m_layer)) {
        m_layerParts.clear();
        std::fill(inLayer.begin(), inLayer.end(), false);
        for (const Piece& p : pieces)
            drawPiece(p, screen, time);
        return false;
    }
    for (size_t i = 0; i < pieces.size(); ++i)
        if (inLayer[i]) drawPiece(pieces[i], screen, time);
    m_painter.setTarget(nullptr);
    SDL_SetTextureBlendMode(m_layer, SDL_BLENDMODE_NONE);
    m_painter.blit(m_layer, {0, 0, screen.x, screen.y});
    for (size_t i = 0; i < pieces.size(); ++i)
        if (!inLayer[i]) drawPiece(pieces[i], screen, time);
    return true;
}

void SceneRenderer::redrawUnder(const std::vector<Piece>& pieces, const std::vector<Drawn>& drawn,
                                const std::vector<bool>& inLayer, Vec2 screen, double time) {
    // The spots where a moving piece and a later piece of the layer meet: drawn over the
    // layer, the moving piece would cover what the frame draws over it.
    std::vector<ScreenRect> spots;
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (inLayer[i]) continue;
        for (const ScreenRect& b : drawn[i].boxes)
            for (size_t k = i + 1; k < drawn.size(); ++k)
                if (inLayer[k] && touches(drawn[k].boxes, b)) {
                    spots.push_back(b);
                    break;
                }
    }
    for (ScreenRect& spot : spots) {
        // A clip must not cut a scaled or turned copy: the spot takes all of it in.
        for (bool grew = true; grew;) {
            grew = false;
            for (const Drawn& d : drawn)
                for (const ScreenRect& w : d.whole) {
                    const ScreenRect both = around(w, spot);
                    if (overlaps(w, spot) && (both.w > spot.w || both.h > spot.h)) {
                        spot = both;
                        grew = true;
                    }
                }
        }
        const float x0 = std::max(0.0f, spot.x), y0 = std::max(0.0f, spot.y);
        const ScreenRect clip{x0, y0, std::min(screen.x, spot.x + spot.w) - x0,
                              std::min(screen.y, spot.y + spot.h) - y0};
        if (clip.w < 1.0f || clip.h < 1.0f) continue;
        m_painter.setClip(&clip);
        for (size_t i = 0; i < pieces.size(); ++i)
            if (i == 0 || touches(drawn[i].boxes, clip)) drawPiece(pieces[i], screen, time);
        m_painter.setClip(nullptr);
    }
}

int SceneRenderer::steadyFor(const Drawn& d) const {
    auto it = m_steady.find({d.rect, static_cast<int>(d.part)});
    return it != m_steady.end() && it->second.first == d.digest ? it->second.second + 1 : 0;
}

void SceneRenderer::noteSteady(const std::vector<Drawn>& drawn, const std::vector<bool>& inLayer) {
    // A moving piece that has come to rest joins the layer, made anew in the next frame.
    std::map<std::pair<const void*, int>, std::pair<uint64_t, int>> steady;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const int frames = steadyFor(drawn[i]);
        steady[{drawn[i].rect, static_cast<int>(drawn[i].part)}] = {drawn[i].digest, frames};
        if (!inLayer[i] && frames >= STEADY_FRAMES) m_remakeLayer = true;
    }
    m_steady = std::move(steady);
}

SceneRenderer::Place SceneRenderer::placeOf(const UiRect& r, Vec2 screen) {
    Place p;
    const float s = UiRect::scaleFor(screen);
    p.slide = slideOf(r, screen);
    p.box = moved(r.screenRect(screen), p.slide);
    p.button = r.gameObject().getComponent<Button>();
    p.fill = p.button != nullptr && r.mainAction ? MAIN_ACTION.withAlpha(r.fill.a) : r.fill;
    p.shift = p.slide;
    if (p.button == nullptr) {
        p.shift.y += captionSink(r.gameObject(), screen);
    } else if (p.fill.visible()) {
        // The face of a button sinks as it is pressed, and its caption and icon with it.
        const bool held = m_pointerHeld && p.box.contains(m_pointer) && p.button->interactable();
        const float side = SIDE * s;
        p.shift = {p.slide.x, p.slide.y + m_effects.pressed(&r, held) * side};
    }
    return p;
}

void SceneRenderer::drawPiece(const Piece& piece, Vec2 screen, double time) {
    const UiRect& r = *piece.rect;
    const float s = UiRect::scaleFor(screen);
    const Place p = placeOf(r, screen);
    switch (piece.part) {
    case Part::Sky:
        if (m_art != nullptr) m_painter.note(m_art->freed());
        drawSkyPicture(p.box);
        break;
    case Part::Stars:
        drawStars(p.box, time);
        break;
    case Part::Body:
        drawBody(r, p, screen);
        break;
    case Part::Icon:
        drawIcon(r, moved(p.box, p.shift - p.slide), time);
        break;
    case Part::Labels:
        drawLabels(r.gameObject(), r, screen, true, p.shift);
        break;
    case Part::Ring: {
        // A moonlit ring around the button, breathing a little so it reads as alive.
        const float grow = (5.0f + 1.5f * std::sin(static_cast<float>(time) * 5.0f)) * s;
        const ScreenRect& b = p.box;
        m_painter.strokeRoundedRect({b.x - grow, b.y - grow, b.w + 2.0f * grow, b.h + 2.0f * grow + SIDE * s},
                                    r.cornerRadius * s + grow, 4.0f * s, Color::hex(0xF6E7B0));
        break;
    }
    }
}

void SceneRenderer::drawBody(const UiRect& r, const Place& p, Vec2 screen) {
    const float s = UiRect::scaleFor(screen);
    const float radius = r.cornerRadius * s;
    if (p.button != nullptr && p.fill.visible()) {
        drawButton(r, *p.button, p.box, p.fill, s);
    } else if (r.blocksPointer && p.fill.visible() && !coversScreen(p.box, screen)) {
        drawPanel(r, p.box, p.fill, screen);
    } else {
        m_painter.fillRoundedRect(p.box, radius, p.fill);
        if (r.border.visible()) m_painter.strokeRoundedRect(p.box, radius, r.borderWidth * s, r.border);
    }
}

float SceneRenderer::captionSink(const GameObject& caption, Vec2 screen) {
    // A caption on its own rect sinks with the face of the button it belongs to.
    const GameObject* parent = caption.parent();
    if (parent == nullptr) return 0.0f;
    const auto* pb = parent->getComponent<Button>();
    if (pb == nullptr || !pb->interactable()) return 0.0f;
    const auto* pr = parent->getComponent<UiRect>();
    if (pr == nullptr) return 0.0f;
    const bool held =
        m_pointerHeld && moved(pr->screenRect(screen), slideOf(*pr, screen)).contains(m_pointer);
    return m_effects.pressed(pr, held) * SIDE * UiRect::scaleFor(screen);
}

float SceneRenderer::drawButton(const UiRect& r, const Button& button, const ScreenRect& box, Color fill,
                                float s) {
    // A chunky button: a face over a darker side; pressed, the face sinks onto its side.
    const float radius = r.cornerRadius * s;
    const bool held = m_pointerHeld && box.contains(m_pointer) && button.interactable();
    const float push = m_effects.pressed(&r, held);
    const float side = SIDE * s;
    if (!button.interactable())
        fill = darken(fill, 0.35f).withAlpha(static_cast<uint8_t>(static_cast<float>(fill.a) * 0.8f));
    const ScreenRect face = moved(box, {0.0f, push * side});
    // Only the strips below the face show of the shadow and the side.
    const float under = std::min(box.h, 2.0f * radius + side);
    m_painter.fillRoundedRect({box.x, box.y + box.h - under + side + 3.0f * s, box.w, under}, radius,
                              Color::black().withAlpha(60));
    m_painter.fillRoundedRect({box.x, box.y + box.h - under + side, box.w, under}, radius,
                              darken(fill, 0.28f));
    m_painter.fillRoundedRect(face, radius, held ? lighten(fill, 0.12f) : fill);
    m_painter.fillRoundedRect({face.x + radius * 0.5f, face.y + 3.0f * s, face.w - radius, face.h * 0.22f},
                              face.h * 0.11f, Color::white().withAlpha(button.interactable() ? 30 : 12));
    if (r.border.visible()) m_painter.strokeRoundedRect(face, radius, r.borderWidth * s, r.border);
    return push * side;
}

void SceneRenderer::drawPanel(const UiRect& r, const ScreenRect& box, Color fill, Vec2 screen) {
    // A panel over the game: the game dims behind it, and it is opaque so no text shows through.
    const float s = UiRect::scaleFor(screen);
    const float radius = r.cornerRadius * s;
    const float in = std::clamp(static_cast<float>(m_effects.shownFor(&r) / PANEL_IN), 0.0f, 1.0f);
    m_painter.fillRect({0, 0, screen.x, screen.y}, Color::hex(0x0B0D1E, static_cast<uint8_t>(120 * in)));
    const Color face = fill.withAlpha(255);
    const float under = std::min(box.h, 2.0f * radius + 8.0f * s);
    m_painter.fillRoundedRect({box.x, box.y + box.h - under + 8.0f * s, box.w, under}, radius,
                              Color::black().withAlpha(90));
    m_painter.fillRoundedRect({box.x, box.y + box.h - under + 5.0f * s, box.w, under}, radius,
                              darken(face, 0.35f));
    m_painter.fillRoundedRect(box, radius, face);
    m_painter.strokeRoundedRect(box, radius, std::max(2.0f, 3.0f * s),
                                r.border.visible() ? r.border.withAlpha(std::max<uint8_t>(r.border.a, 200))
                                                   : lighten(face, 0.3f));
}

void SceneRenderer::drawIcon(const UiRect& r, const ScreenRect& b, double time) {
    // An icon shares its rect with a caption (its own label or a child's) by moving left.
    const GameObject& o = r.gameObject();
    bool hasText = showsText(o);
    for (const GameObject* child : o.children())
        hasText = hasText || (child->activeSelf() && showsText(*child));
    float d = std::min(b.w, b.h) * 0.8f;
    const Vec2 c = hasText ? Vec2{b.x + b.h * 0.5f, b.y + b.h * 0.5f} : b.center();
    if (r.counter) {
        m_effects.setCounter(c, d);
        d *= m_effects.counterPop();
    }
    FigureDraw icon;
    icon.id = r.figureId;
    icon.centre = c;
    icon.diameter = d;
    icon.upright = true;
    icon.time = time;
    icon.bodyColor = r.textColor;
    drawFigure(icon);
}

void SceneRenderer::drawLabels(const GameObject& object, const UiRect& rect, Vec2 screen, bool self,
                               Vec2 shift) {
    if (!self && (!object.activeSelf() || object.getComponent<UiRect>() != nullptr)) return;
    if (auto* label = object.getComponent<TextLabel>();
        label != nullptr && label->enabled() && !label->text().empty()) {
        ScreenRect box = moved(rect.screenRect(screen), shift);
        float pad = std::min(box.w, box.h) * 0.08f;
        ScreenRect inner{box.x + pad, box.y + pad * 0.5f, box.w - 2.0f * pad, box.h - pad};
        if (!rect.figureId.empty()) {
            inner.x += box.h * 0.85f;
            inner.w -= box.h * 0.85f;
        }
        std::string text = label->text();
        if (rect.counter && isCount(text)) text = std::to_string(m_effects.rolled(label, std::stoll(text)));
        const float px = rect.fontPixels(screen);
        // A text's textures may be freed and their addresses reused; the text is what it draws.
        m_painter.note(text);
        m_painter.note(static_cast<uint64_t>(std::lround(px * 64.0f)));
        // Text straight over the level gets a shadow to stand out of the art. It is drawn
        // opaque: a copy at part opacity leaves the software renderer's fast blend.
        if (!rect.fill.visible() && rect.textColor.a > 0) {
            const float off = std::max(1.0f, px * 0.06f);
            m_text.draw(m_painter, text, moved(inner, {off, off}), px, TEXT_SHADOW, rect.align);
        }
        m_text.draw(m_painter, text, inner, px, rect.textColor, rect.align);
    }
    for (GameObject* child : object.children())
        drawLabels(*child, rect, screen, false, shift);
}

} // namespace ghost::sdl

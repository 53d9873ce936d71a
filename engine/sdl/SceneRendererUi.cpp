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

void SceneRenderer::drawUi(const Engine& engine, Vec2 screenSize, double time) {
    for (UiRect* r : UiSystem::drawOrder(engine)) {
        if (!r->gameObject().activeInHierarchy()) continue;
        drawRect(*r, screenSize, time);
        if (r == m_focus) {
            // A moonlit ring around the button, breathing a little so it reads as alive.
            const float s = UiRect::scaleFor(screenSize);
            const float grow = (5.0f + 1.5f * std::sin(static_cast<float>(time) * 5.0f)) * s;
            const ScreenRect b = moved(r->screenRect(screenSize), slideOf(*r, screenSize));
            m_painter.strokeRoundedRect(
                {b.x - grow, b.y - grow, b.w + 2.0f * grow, b.h + 2.0f * grow + SIDE * s},
                r->cornerRadius * s + grow, 4.0f * s, Color::hex(0xF6E7B0));
        }
    }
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
    // The sky is static but for its stars: it is painted once per size and then copied.
    SDL_Renderer* r = m_painter.renderer();
    const int w = std::max(1, static_cast<int>(std::lround(box.w))),
              h = std::max(1, static_cast<int>(std::lround(box.h)));
    if (m_sky == nullptr || m_skySize != Vec2{box.w, box.h}) {
        if (m_sky != nullptr) SDL_DestroyTexture(m_sky);
        m_sky = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        m_skySize = {box.w, box.h};
        m_painter.flush();
        if (m_sky != nullptr && SDL_SetRenderTarget(r, m_sky) == 0) {
            const uint64_t standIns = m_art != nullptr ? m_art->standIns() : 0;
            const float shortSide = std::min(box.w, box.h);
            m_painter.fillGradientRect({0, 0, box.w, box.h}, SKY_TOP, SKY_BOTTOM);
            if (m_art != nullptr) {
                const float moon = shortSide * 0.34f;
                if (SDL_Texture* t = m_art->texture("moon", static_cast<int>(moon), static_cast<int>(moon)))
                    m_painter.blit(t, {box.w * 0.15f - moon * 0.5f, box.h * 0.24f - moon * 0.5f, moon, moon});
                // Taller in a tall window, so its lower half is a hillside, not empty sky.
                const float hillsH =
                    box.h > box.w ? box.h * 0.3f : std::max(box.h * 0.16f, box.w / 3.2f * 0.5f);
                if (SDL_Texture* t = m_art->texture("night", w, static_cast<int>(hillsH)))
                    m_painter.blit(t, {0, box.h - hillsH, box.w, hillsH});
            }
            m_painter.flush();
            SDL_SetRenderTarget(r, nullptr);
            SDL_SetTextureBlendMode(m_sky, SDL_BLENDMODE_NONE);
            // Drawn with art still to make (shown scaled): drawn again once it is made.
            if (m_art != nullptr && m_art->standIns() != standIns) m_skySize = {};
        } else if (m_sky != nullptr) {
            SDL_DestroyTexture(m_sky);
            m_sky = nullptr;
        }
    }
    if (m_sky != nullptr)
        m_painter.blit(m_sky, box);
    else
        m_painter.fillGradientRect(box, SKY_TOP, SKY_BOTTOM);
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

void SceneRenderer::drawRect(const UiRect& r, Vec2 screen, double time) {
    const float s = UiRect::scaleFor(screen);
    const GameObject& o = r.gameObject();
    const Vec2 slide = slideOf(r, screen);
    const ScreenRect box = moved(r.screenRect(screen), slide);
    const auto* button = o.getComponent<Button>();
    const Color fill = button != nullptr && r.mainAction ? MAIN_ACTION.withAlpha(r.fill.a) : r.fill;
    const float radius = r.cornerRadius * s;
    Vec2 shift = slide;
    if (button == nullptr) shift.y += captionSink(o, screen);
    if (fill.a == 255 && button == nullptr && coversScreen(box, screen)) {
        drawSky(box, time);
    } else if (button != nullptr && fill.visible()) {
        shift = {slide.x, slide.y + drawButton(r, *button, box, fill, s)};
    } else if (r.blocksPointer && fill.visible() && !coversScreen(box, screen)) {
        drawPanel(r, box, fill, screen);
    } else {
        m_painter.fillRoundedRect(box, radius, fill);
        if (r.border.visible()) m_painter.strokeRoundedRect(box, radius, r.borderWidth * s, r.border);
    }
    if (!r.figureId.empty()) drawIcon(r, moved(box, shift - slide), time);
    drawLabels(o, r, screen, true, shift);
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

#include "engine/sdl/SceneRenderer.h"

#include <SDL.h>

#include "engine/Engine.h"
#include "engine/FrameStats.h"
#include "engine/Log.h"
#include "engine/render/Figure.h"
#include "engine/render/WorldView.h"
#include "engine/sdl/ArtCache.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/TextRenderer.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace ghost::sdl {

SceneRenderer::SceneRenderer(Painter& painter, TextRenderer& text, ArtCache* art)
    : m_painter(painter), m_text(text), m_art(art), m_canvas(painter, text, art) {}

SceneRenderer::~SceneRenderer() {
    invalidate();
    m_painter.release(m_sky);
    m_painter.release(m_layer);
}

void SceneRenderer::invalidate() {
    m_painter.release(m_baked);
    m_baked = nullptr;
    m_bakedKey.clear();
}

void SceneRenderer::setPointer(bool held, Vec2 position) {
    if (held && !m_pointerHeld) m_effects.tap(position, UiRect::scaleFor(m_screen));
    m_pointerHeld = held;
    m_pointer = position;
}

void SceneRenderer::observe(const Engine& engine, Vec2 screenSize) {
    // The interface moves on while the game is paused, so its motion runs on the time that
    // includes pauses: the pause panel rises into place over the held level.
    m_figures = &engine.figures();
    m_effects.setFigures(m_figures);
    m_effects.beginFrame(engine.time().realTime, engine.activeSceneName());
    WorldView view = WorldView::current(screenSize);
    for (const auto& d : collectWorldDrawables(engine)) {
        if (d.figure == nullptr) continue;
        const Vec3 p = d.figure->gameObject().transform().position();
        m_effects.notePose(d.figure, d.figure->figureId, d.figure->pose, view.toScreen(p),
                           d.figure->size * std::abs(d.figure->gameObject().transform().lossyScale().x) *
                               view.pixelsPerMetre(p));
    }
    m_effects.endFigures();
    for (UiRect* r : UiSystem::drawOrder(engine))
        if (r->gameObject().activeInHierarchy()) m_effects.noteShown(r);
}

void SceneRenderer::askArt(const Engine& engine, Vec2 screenSize) {
    m_askOnly = true;
    if (m_art != nullptr) m_art->setAskOnly(true);
    m_painter.beginProbe(true);
    render(engine, screenSize);
    m_painter.endProbe();
    if (m_art != nullptr) m_art->setAskOnly(false);
    m_askOnly = false;
    // The sky's picture is made once its art is being made: the workers run meanwhile.
    if (const auto [w, h] = m_skyToMake; w > 0 && m_sky == nullptr)
        m_sky =
            SDL_CreateTexture(m_painter.renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    m_skyToMake = {0, 0};
}

void SceneRenderer::render(const Engine& engine, Vec2 screenSize) {
    const double time = engine.time().time;
    m_figures = &engine.figures();
    if (m_art != nullptr) m_art->beginFrame();
    if (screenSize.x != m_screen.x || screenSize.y != m_screen.y) {
        // Art is rendered at the size it is shown at: a new window size makes new textures,
        // while the art of the old size stands in for them (ArtCache) and then lapses.
        if (m_screen.x > 0.0f) FrameStats::note(FrameStats::RESIZE);
        invalidate();
    }
    m_screen = screenSize;
    noteTextRects(engine, screenSize);
    WorldView view = WorldView::current(screenSize);
    const float scale = UiRect::scaleFor(screenSize);
    const Vec2 shake = m_effects.shake() * scale;
    // The shake moves the whole level through the viewport, so nothing below needs to know.
    SDL_Rect viewport{static_cast<int>(std::lround(shake.x)), static_cast<int>(std::lround(shake.y)),
                      static_cast<int>(screenSize.x), static_cast<int>(screenSize.y)};
    const bool shaking = (viewport.x != 0 || viewport.y != 0) && !m_askOnly;
    // An opaque sky over the whole interface hides the level: it is not drawn at all.
    const UiRect* cover = coverOf(engine, screenSize);
    if (cover == nullptr) {
        // The level's first picture covers the whole screen, but not while it is pushed aside.
        if (shaking) m_painter.clear(background);
        if (shaking) m_painter.setViewport(&viewport);
        drawWorld(collectWorldDrawables(engine), view, time);
        drawWorldLabels(engine, view);
        m_effects.drawWorldParticles(m_canvas, scale);
        m_painter.flush();
        if (shaking) m_painter.setViewport(nullptr);
    }
    drawUi(engine, screenSize, engine.time().realTime, cover);
    m_effects.drawFlyers(m_canvas, scale);
    if (float f = m_effects.fade(); f > 0.0f)
        m_painter.fillRect({0, 0, screenSize.x, screenSize.y},
                           background.withAlpha(static_cast<uint8_t>(255.0f * f)));
    m_painter.flush();
}

void SceneRenderer::drawFigure(const FigureDraw& figure) {
    if (FigureSet* set = m_figures != nullptr ? m_figures->find(figure.id) : nullptr) {
        set->draw(m_canvas, figure);
        return;
    }
    if (figure.diameter <= 0.5f || figure.opacity <= 0.0f) return;
    if (m_warned.insert(figure.id).second) Log::warning("render: no drawing for look \"" + figure.id + "\"");
    m_painter.fillCircle(figure.centre, figure.diameter * 0.5f, figure.paint(Color::white()));
}

} // namespace ghost::sdl

// The level: the baked ground and scenery, shapes and figures through the main camera.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/Engine.h"
#include "engine/render/DrawHelpers.h"
#include "engine/render/Figure.h"
#include "engine/render/Shape.h"
#include "engine/render/WorldView.h"
#include "engine/sdl/ArtCache.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/SceneRenderer.h"
#include "engine/sdl/TextRenderer.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"

namespace ghost::sdl {

using namespace draw;

namespace {

// Only the red, green and blue count: drawShape sets the alpha again from the shape's own fill,
// with 120 as the least.
constexpr Color FLASH_COLOR = Color::hex(0xFF5A5F, 150);
constexpr float DETAIL_CELL = 2.2f; ///< metres between the ground's small drawings
constexpr float TREE_CELL = 2.8f;   ///< metres between the trees beyond the ground
constexpr float BORDER = 0.45f;     ///< metres of hedge around the ground

/// World point of a local ground-plane offset (x, z) of the object.
Vec3 local(const GameObject& o, float x, float z) {
    return o.transform().localToWorld().transformPoint({x, 0.0f, z});
}

bool flashOn(double time) {
    // Six flashes a second, each lit for the first half of its cycle, so about 0.083 seconds on
    // and 0.083 off.
    return std::fmod(time * 6.0, 1.0) < 0.5;
}

Color darken(Color c, float t) {
    // t must stay within 0 to 1, or the product leaves the range of a byte. At 0.45 a channel of
    // 201 keeps 55 percent: 110.55, cut to 110.
    auto ch = [t](uint8_t v) { return static_cast<uint8_t>(static_cast<float>(v) * (1.0f - t)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

bool hasRectAncestor(const GameObject& o) {
    // The walk starts at the parent, so a rect on the object itself does not count;
    // drawWorldLabels tests for that separately.
    for (GameObject* p = o.parent(); p != nullptr; p = p->parent())
        if (p->getComponent<UiRect>() != nullptr) return true;
    return false;
}

/// The same number in [0, 1) for the same cell, every frame and every run.
float cellNoise(int i, int j, int salt) {
    // Unsigned arithmetic, so cells with negative numbers wrap instead of overflowing. A different
    // salt gives the same cell another number, one for each choice made there.
    uint32_t n = static_cast<uint32_t>(i) * 73856093u ^ static_cast<uint32_t>(j) * 19349663u ^
                 static_cast<uint32_t>(salt) * 83492791u;
    n = (n ^ (n >> 13)) * 0x5bd1e995u;
    n ^= n >> 15;
    // 24 bits fit a float exactly and the divisor is one more than their maximum, so the result
    // stays below 1. Multiplied by a list's size and cut to a whole number, it is a valid index.
    return static_cast<float>(n & 0xFFFFFF) / static_cast<float>(0x1000000);
}

/// The screen rect of a box seen straight down, or none when the box is turned on screen.
std::optional<ScreenRect> screenBox(const Shape& s, const WorldView& view) {
    const GameObject& o = s.gameObject();
    const float hx = s.size.x * 0.5f, hz = s.size.y * 0.5f;
    // Three corners are enough: a to b is one side and b to c the next, and the fourth corner
    // follows from them.
    const Vec2 a = view.toScreen(local(o, -hx, -hz)), b = view.toScreen(local(o, hx, -hz)),
               c = view.toScreen(local(o, hx, hz));
    // Straight means that one side runs level and the next upright, within half a pixel. The
    // second half of the test accepts a box given a quarter turn.
    const bool straight = (std::abs(a.y - b.y) < 0.5f && std::abs(b.x - c.x) < 0.5f) ||
                          (std::abs(a.x - b.x) < 0.5f && std::abs(b.y - c.y) < 0.5f);
    if (!straight) return std::nullopt;
    // A box turned by a quarter or a half has its corners in another order on screen, so the
    // smallest and largest are looked up to keep width and height from going negative.
    const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
    const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
    return ScreenRect{x0, y0, x1 - x0, y1 - y0};
}

int ipx(float v) {
    // Never below 1, because a picture needs at least one pixel each way: 0.3 gives 1 and 2.5
    // gives 3.
    return std::max(1, static_cast<int>(std::lround(v)));
}

} // namespace

// Paints from back to front in list order: the sky if there is no land, then the leading run
// handled by bakeBackground, then the remaining drawables one by one.
void SceneRenderer::drawWorld(const std::vector<WorldDrawable>& drawables, const WorldView& view,
                              double time) {
    // Without land of its own to show around it, a scene stands in the night sky.
    const bool land = std::any_of(drawables.begin(), drawables.end(), [](const WorldDrawable& d) {
        return d.shape != nullptr && !d.shape->backdrop.empty();
    });
    if (!land) drawSky({0, 0, view.screenSize().x, view.screenSize().y}, time);
    // What comes back is the number of drawables already painted, so the loop goes on from there
    // and draws none twice.
    size_t first = bakeBackground(drawables, view, !land);
    for (size_t i = first; i < drawables.size(); ++i) {
        const WorldDrawable& d = drawables[i];
        // A drawable without a shape must carry a figure, since that pointer is followed
        // unchecked.
        if (d.shape != nullptr)
            drawShape(*d.shape, view, time);
        else
            drawFigureOf(*d.figure, view, time);
    }
}

size_t SceneRenderer::bakeBackground(const std::vector<WorldDrawable>& drawables, const WorldView& view,
                                     bool covered) {
    // The leading boxes with art (ground, scenery) rarely move: they are drawn once into a
    // picture of the screen and that picture is copied every frame until one of them moves.
    size_t n = 0;
    // The key describes what the picture was made from: the screen size, then five numbers for
    // each box, its address and its screen rect.
    std::vector<long long> key{static_cast<long long>(view.screenSize().x),
                               static_cast<long long>(view.screenSize().y)};
    // Only an unbroken run from the front may be taken, otherwise a box could end up beneath
    // something it should cover. A flashing box changes with time, so it ends the run.
    while (n < drawables.size() && drawables[n].shape != nullptr && !drawables[n].shape->art.empty() &&
           drawables[n].shape->kind == ShapeKind::Box && !drawables[n].shape->flash) {
        const Shape& s = *drawables[n].shape;
        auto box = screenBox(s, view);
        // drawArtBox cannot place art on a turned box. The run ends here, and drawWorld gives this
        // box to drawShape.
        if (!box) break;
        key.push_back(reinterpret_cast<long long>(&s));
        // Places are compared in quarter pixels, so tiny jitter does not force a new bake: 10.30
        // and 10.35 both become 41.
        for (float v : {box->x, box->y, box->w, box->h})
            key.push_back(std::lround(v * 4.0f));
        ++n;
    }
    // Drawn straight to the current target, with nothing kept. With n at 0 this only clears the
    // screen, and not even that when the sky is already there.
    if (n == 0 || m_art == nullptr || m_askOnly) {
        if (!covered) m_painter.clear(background);
        for (size_t i = 0; i < n; ++i)
            drawArtBox(*drawables[i].shape, view);
        return n;
    }
    SDL_Renderer* r = m_painter.renderer();
    if (m_baked == nullptr || key != m_bakedKey) {
        invalidate();
        m_baked = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    ipx(view.screenSize().x), ipx(view.screenSize().y));
        // If the picture cannot be made or drawn into, the boxes go straight to the screen this
        // frame. n is still returned, so the caller goes on after them as usual.
        if (m_baked == nullptr || !m_painter.setTarget(m_baked)) {
            invalidate();
            if (!covered) m_painter.clear(background);
            for (size_t i = 0; i < n; ++i)
                drawArtBox(*drawables[i].shape, view);
            return n;
        }
        // Read before the boxes are drawn and compared afterwards: a changed count means that this
        // bake used art shown scaled.
        const uint64_t standIns = m_art->standIns();
        m_painter.clear(background);
        for (size_t i = 0; i < n; ++i)
            drawArtBox(*drawables[i].shape, view);
        // Drawing must go back to the screen before the copy below, or the picture would be copied
        // into itself.
        m_painter.setTarget(nullptr);
        SDL_SetTextureBlendMode(m_baked, SDL_BLENDMODE_NONE);
        // Baked with art still to make (shown scaled): baked again once it is made.
        m_bakedKey = m_art->standIns() == standIns ? key : std::vector<long long>{};
    }
    m_painter.blit(m_baked, {0, 0, view.screenSize().x, view.screenSize().y});
    return n;
}

// Fills the whole screen, the ground's own area included, so it has to run before the ground is
// drawn. m_art is used unchecked here; drawArtBox has tested it.
void SceneRenderer::drawBackdrop(const Shape& ground, const WorldView& view) {
    const ScreenRect screen{0, 0, view.screenSize().x, view.screenSize().y};
    auto box = screenBox(ground, view);
    const float ppm = view.pixelsPerMetre(ground.gameObject().transform().position());
    // The tree grid below divides by a cell size made from ppm, so zero must not get through.
    if (!box || ppm <= 0.0f) return;
    // Without a tile size of its own the backdrop repeats every 3 metres: at 40 pixels per metre,
    // every 120 pixels.
    const float tile = (ground.artTile > 0.0f ? ground.artTile : 3.0f) * ppm;
    if (SDL_Texture* t = m_art->texture(ground.backdrop, ipx(tile), ipx(tile)))
        m_painter.tile(t, screen, {box->x, box->y}, {tile, tile}, Color::hex(0xC8CCE0), true);
    else
        m_painter.fillRect(screen, darken(ground.fill, 0.45f));
    if (ground.backdropDetails.empty()) return;
    // Trees on a grid of world cells, so they keep their places as the window changes.
    const float cell = TREE_CELL * ppm;
    // Cells count from the ground's corner, with one extra on each side for trees that reach in
    // from off screen. With the corner at x 300 and cells of 112 pixels, the first column is -3 -
    // 1 = -4.
    const int i0 = static_cast<int>(std::floor((0.0f - box->x) / cell)) - 1;
    const int i1 = static_cast<int>(std::ceil((screen.w - box->x) / cell)) + 1;
    const int j0 = static_cast<int>(std::floor((0.0f - box->y) / cell)) - 1;
    const int j1 = static_cast<int>(std::ceil((screen.h - box->y) / cell)) + 1;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            // About four cells in ten stay empty, which breaks up the grid.
            if (cellNoise(i, j, 1) > 0.6f) continue;
            const float size = cell * (0.9f + 0.4f * cellNoise(i, j, 2));
            // The middle of the cell, moved by up to a quarter of a cell each way.
            const Vec2 c{box->x + (static_cast<float>(i) + 0.5f + (cellNoise(i, j, 3) - 0.5f) * 0.5f) * cell,
                         box->y + (static_cast<float>(j) + 0.5f + (cellNoise(i, j, 4) - 0.5f) * 0.5f) * cell};
            // Room for most of a tree's half width plus the hedge, so trees stand clear of the
            // ground. At 40 pixels per metre a tree of 120 pixels keeps 54 + 18 = 72 pixels away.
            const float keep = size * 0.45f + BORDER * ppm;
            if (c.x > box->x - keep && c.x < box->x + box->w + keep && c.y > box->y - keep &&
                c.y < box->y + box->h + keep)
                continue;
            const auto& name = ground.backdropDetails[static_cast<size_t>(
                cellNoise(i, j, 5) * static_cast<float>(ground.backdropDetails.size()))];
            if (SDL_Texture* t = m_art->texture(name, ipx(size), ipx(size)))
                m_painter.blit(t, {c.x - size * 0.5f, c.y - size * 0.5f, size, size});
        }
}

void SceneRenderer::drawArtBox(const Shape& s, const WorldView& view) {
    auto box = screenBox(s, view);
    const float ppm = view.pixelsPerMetre(s.gameObject().transform().position());
    // Without usable art the box becomes a plain shape. The time of 0 does not matter, because
    // bakeBackground lets no flashing shape through to here.
    if (!box || m_art == nullptr || !m_art->has(s.art)) {
        drawShape(s, view, 0.0);
        return;
    }
    const ScreenRect b = *box;
    if (!s.backdrop.empty()) drawBackdrop(s, view);
    // The tile size picks the way of drawing: above zero the art repeats as ground, otherwise it
    // is stretched in pieces over a raised block.
    if (s.artTile > 0.0f) {
        // The ground: tiled art, a hedge around it, small drawings strewn over it.
        const float tile = s.artTile * ppm;
        if (!s.backdrop.empty()) {
            const float border = BORDER * ppm;
            // The shadow goes down before the hedge. Its lower edge lies 1.3 borders below the
            // ground and the hedge is one border deep, so 0.3 of a border shows beneath it.
            m_painter.fillRect(
                {b.x - border * 0.6f, b.y - border * 0.3f, b.w + border * 1.6f, b.h + border * 1.6f},
                Color::black().withAlpha(70));
            // The hedge around the ground, in long pieces so it reads as one clipped row.
            const ScreenRect sides[4] = {{b.x - border, b.y - border, b.w + 2.0f * border, border},
                                         {b.x - border, b.y + b.h, b.w + 2.0f * border, border},
                                         {b.x - border, b.y, border, b.h},
                                         {b.x + b.w, b.y, border, b.h}};
            // The upper and lower strips include the corners and the other two span just the
            // ground's height, so no strip overlaps another.
            for (const ScreenRect& side : sides)
                drawPieces("hedge", side, border * 3.0f);
        }
        if (SDL_Texture* t = m_art->texture(s.art, ipx(tile), ipx(tile)))
            m_painter.tile(t, b, {b.x, b.y}, {tile, tile}, Color::white(), true);
        const float cell = DETAIL_CELL * ppm;
        // Cut down to whole cells, so no drawing is centred outside the ground: 800 pixels with
        // cells of 88 give 9 columns.
        const int ni = static_cast<int>(b.w / cell), nj = static_cast<int>(b.h / cell);
        for (int j = 0; j < nj && !s.details.empty(); ++j)
            for (int i = 0; i < ni; ++i) {
                if (cellNoise(i, j, 7) > 0.45f) continue;
                const float size = ppm * (0.7f + 0.5f * cellNoise(i, j, 8));
                // The centre stays between 0.2 and 0.8 of its cell, so neighbours do not bunch up
                // on a shared border.
                const Vec2 c{b.x + (static_cast<float>(i) + 0.2f + 0.6f * cellNoise(i, j, 9)) * cell,
                             b.y + (static_cast<float>(j) + 0.2f + 0.6f * cellNoise(i, j, 10)) * cell};
                const auto& name = s.details[static_cast<size_t>(cellNoise(i, j, 11) *
                                                                 static_cast<float>(s.details.size()))];
                if (SDL_Texture* t = m_art->texture(name, ipx(size), ipx(size)))
                    m_painter.blit(t, {c.x - size * 0.5f, c.y - size * 0.5f, size, size});
            }
        // A soft dark edge inside, so the ground reads as a lit clearing.
        const float e = std::max(2.0f, ppm * 0.25f);
        const Color edge = Color::black().withAlpha(45);
        m_painter.fillRect({b.x, b.y, b.w, e}, edge);
        m_painter.fillRect({b.x, b.y + b.h - e, b.w, e}, edge);
        // The side strips leave out the corners that the upper and lower strips cover; drawn
        // twice, the translucent black would be darker there.
        m_painter.fillRect({b.x, b.y + e, e, b.h - 2 * e}, edge);
        m_painter.fillRect({b.x + b.w - e, b.y + e, e, b.h - 2 * e}, edge);
        return;
    }
    // Scenery: a shadow, a front face and its top, repeated along its length.
    const float lift = s.raised * ppm;
    // Height is shown by moving the top up the screen, while shadow and face stay with the
    // footprint.
    ScreenRect top{b.x, b.y - lift, b.w, b.h};
    if (lift > 0.0f) {
        m_painter.fillRoundedRect({b.x + lift * 0.5f, b.y + lift * 0.4f, b.w + lift * 0.3f, b.h}, lift * 0.5f,
                                  Color::black().withAlpha(80));
        const Color face = s.outline.visible() ? s.outline : darken(s.fill, 0.45f);
        // The face is taller than the part that shows: with a lift of 20 it is 32 pixels high, and
        // the top drawn later hides the upper 12 along with its rounded corners.
        m_painter.fillRoundedRect({b.x, b.y + b.h - lift * 1.6f, b.w, lift * 1.6f}, lift * 0.3f, face);
    }
    drawPieces(s.art, top, 0.0f);
}

void SceneRenderer::drawPieces(const std::string& art, const ScreenRect& r, float pieceLength) {
    const bool across = r.w >= r.h;
    const float side = across ? r.h : r.w, length = across ? r.w : r.h;
    // A length of zero asks for pieces about as long as the strip is wide, so roughly square ones.
    const float wanted = pieceLength > 0.0f ? pieceLength : side;
    // The count is rounded and the pieces stretched to fill the strip exactly: 120 by 50 gives 2
    // pieces of 60. The floor of 1 keeps a very thin strip from dividing by zero.
    const int pieces = std::max(1, static_cast<int>(std::lround(length / std::max(1.0f, wanted))));
    const float piece = length / static_cast<float>(pieces);
    SDL_Texture* t = m_art->texture(art, ipx(across ? piece : side), ipx(across ? side : piece));
    for (int k = 0; k < pieces; ++k) {
        const float o = static_cast<float>(k) * piece;
        m_painter.blit(t, across ? ScreenRect{r.x + o, r.y, piece, side}
                                 : ScreenRect{r.x, r.y + o, side, piece});
    }
}

void SceneRenderer::drawShape(const Shape& s, const WorldView& view, double time) {
    const GameObject& o = s.gameObject();
    Color fill = s.fill, outline = s.outline;
    const bool flashing = s.flash && flashOn(time);
    if (flashing) {
        // A faint fill is raised to an alpha of 120 so that the flash can be seen; a stronger one
        // keeps its own.
        fill = FLASH_COLOR.withAlpha(std::max<uint8_t>(fill.a, 120));
        if (outline.visible()) outline = Color::hex(0xFFB0B2, 240);
    }
    const Vec3 centre = o.transform().position();
    const float ppm = view.pixelsPerMetre(centre);
    const float outlinePx = std::max(1.0f, s.lineWidth * ppm);
    std::vector<Vec2> pts;
    switch (s.kind) {
    case ShapeKind::Circle: {
        int seg = segmentsFor(s.radius * ppm);
        // The first point is not repeated at the end, as the outline is drawn closed.
        for (int i = 0; i < seg; ++i) {
            float a = 2.0f * PI * static_cast<float>(i) / static_cast<float>(seg);
            pts.push_back(view.toScreen(local(o, std::cos(a) * s.radius, std::sin(a) * s.radius)));
        }
        m_painter.fillConvex(pts, fill);
        if (outline.visible()) m_painter.polyline(pts, outlinePx, outline, true);
        break;
    }
    case ShapeKind::Box: {
        float hx = s.size.x * 0.5f, hz = s.size.y * 0.5f;
        pts = {view.toScreen(local(o, -hx, -hz)), view.toScreen(local(o, hx, -hz)),
               view.toScreen(local(o, hx, hz)), view.toScreen(local(o, -hx, hz))};
        // A straight box is filled as a rect and a turned one as a polygon; the outline uses the
        // four corners either way.
        if (auto box = screenBox(s, view))
            m_painter.fillRect(*box, fill);
        else
            m_painter.fillConvex(pts, fill);
        if (outline.visible()) m_painter.polyline(pts, outlinePx, outline, true);
        break;
    }
    case ShapeKind::Sector: {
        float half = std::clamp(s.angleDegrees, 0.0f, 360.0f) * 0.5f * DEG_TO_RAD;
        // The arc takes its share of a full circle's segments plus 2: where a circle gets 34, a
        // sector of 90 degrees gets 8 + 2 = 10.
        int seg =
            std::max(4, static_cast<int>(static_cast<float>(segmentsFor(s.radius * ppm)) * half / PI) + 2);
        Vec2 c = view.toScreen(centre);
        for (int i = 0; i <= seg; ++i) {
            float a = -half + 2.0f * half * static_cast<float>(i) / static_cast<float>(seg);
            // Local +z is the facing; the arc spreads to both sides of it.
            pts.push_back(view.toScreen(local(o, std::sin(a) * s.radius, std::cos(a) * s.radius)));
        }
        // The small tolerance lets a sector of 360 degrees count as full despite rounding. A full
        // one is closed and gets no side lines.
        const bool full = half >= PI - 1e-3f;
        // A light cone: bright at the lantern, softer towards its glowing rim.
        Color centreColor =
            fill.withAlpha(static_cast<uint8_t>(std::min(255.0f, static_cast<float>(fill.a) * 1.5f)));
        // A fill alpha of 100 gives 150 at the centre and 60 at the rim; the centre is capped at
        // 255.
        Color edge = fill.withAlpha(static_cast<uint8_t>(static_cast<float>(fill.a) * 0.6f));
        m_painter.fillFan(c, pts, centreColor, edge, full);
        if (outline.visible()) {
            // A wide, faint line under the sharp one makes the glow.
            m_painter.polyline(pts, outlinePx * 3.0f, outline.withAlpha(outline.a / 5), full);
            m_painter.polyline(pts, outlinePx, outline, full);
            if (!full) {
                const Color sideColor = outline.withAlpha(outline.a / 4);
                m_painter.line(c, pts.front(), std::max(1.0f, outlinePx * 0.6f), sideColor);
                m_painter.line(c, pts.back(), std::max(1.0f, outlinePx * 0.6f), sideColor);
            }
        }
        break;
    }
    case ShapeKind::Polyline: {
        for (const auto& p : s.points)
            pts.push_back(view.toScreen(s.worldPoints ? p : o.transform().localToWorld().transformPoint(p)));
        float w = std::max(1.0f, s.lineWidth * ppm);
        // Only a closed line with both colours visible is an area with an edge. Otherwise the line
        // itself takes the fill colour and the outline colour goes unused.
        if (s.closed && fill.visible() && outline.visible()) {
            m_painter.fillConvex(pts, fill);
            m_painter.polyline(pts, w, outline, true);
        } else {
            m_painter.polyline(pts, w, fill, s.closed);
            // Dots a little wider than the line cover the gaps at its bends and round off its
            // ends.
            if (!s.closed)
                for (const Vec2& p : pts)
                    m_painter.fillCircle(p, w * 0.9f, fill);
        }
        break;
    }
    }
}

void SceneRenderer::drawFigureOf(const Figure& l, const WorldView& view, double time) {
    FigureDraw d = FigureDraw::of(l, view, time);
    // Looked up by the figure's address, so it must be the one given to notePose; an unknown
    // address reads as 100 seconds, long settled.
    d.poseAge = m_effects.poseAge(&l);
    drawFigure(d);
}

void SceneRenderer::drawWorldLabels(const Engine& engine, const WorldView& view) {
    float px = 22.0f * UiRect::scaleFor(view.screenSize());
    for (GameObject* o : engine.allObjects()) {
        // Anything that is a rect or sits below one is skipped, which leaves the labels placed in
        // the world.
        if (!o->activeInHierarchy() || o->getComponent<UiRect>() != nullptr || hasRectAncestor(*o)) continue;
        auto* label = o->getComponent<TextLabel>();
        if (label == nullptr || !label->enabled() || label->text().empty()) continue;
        Vec2 at = view.toScreen(o->transform().position());
        // The dark copy goes first, 1.5 pixels down and right, so the white text stays readable on
        // bright ground.
        m_text.drawCentered(m_painter, label->text(), {at.x + 1.5f, at.y + 1.5f}, px,
                            Color::black().withAlpha(160));
        m_text.drawCentered(m_painter, label->text(), at, px, Color::white());
    }
}

} // namespace ghost::sdl

#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Color.h"
#include "engine/ui/UiRect.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_FRect;
struct SDL_Rect;

namespace ghost::sdl {

class RetainedFrame;
class SurfaceTriangles;

/// Filled and stroked 2D primitives on an SDL renderer, in float pixels, blended by alpha.
/// Shapes are made of triangles and collected into one batch that is drawn with a single
/// call when something else (a texture, a plain rect, the end of the frame) needs the
/// renderer; axis-aligned rects and textures take SDL's faster paths. Code that draws on
/// the renderer itself calls flush() first. Borrowed renderer; main thread only.
class Painter {
public:
    explicit Painter(SDL_Renderer* renderer);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    SDL_Renderer* renderer() const { return m_renderer; }
    /// The surface a software renderer draws on: its triangles are then drawn straight into
    /// it, the same pixels sooner (SurfaceTriangles). Null: through the renderer.
    void setSoftwareSurface(SDL_Surface* surface);

    /// On such a surface the calls between beginFrame and endFrame are kept and drawn at
    /// endFrame only where they differ from the frame before (RetainedFrame): the same
    /// pixels. Off: every frame is drawn whole as its calls come (for tests that compare).
    void setRetained(bool on);
    void beginFrame();
    void endFrame();
    /// Share of the surface the last frame drew anew (1: all of it).
    double drawnShare() const;
    /// Draws into texture from now on (null: the screen again); false when the renderer
    /// cannot. The texture's earlier pictures are never shown for its new one.
    bool setTarget(SDL_Texture* texture);
    /// Moves everything drawn after it by the viewport's corner; null: none.
    void setViewport(const SDL_Rect* viewport);
    /// Frees a texture; one this frame still has to show is shown first.
    void release(SDL_Texture* texture);

    void clear(Color color);
    /// Draws the collected triangles; call before drawing on the renderer directly.
    void flush();
    /// An axis-aligned rect, filled through SDL's rect path (opaque ones without blending).
    void fillRect(const ScreenRect& r, Color color);
    /// A texture stretched over dst, multiplied by tint (its alpha is the opacity), turned
    /// by angleDegrees about dst's centre (clockwise) and mirrored left-right when flipX.
    void blit(SDL_Texture* texture, const ScreenRect& dst, Color tint = Color::white(),
              float angleDegrees = 0.0f, bool flipX = false);
    /// A texture over dst leaning by leanDegrees about dst's centre (clockwise): its rows
    /// slide sideways in strips, a shear that reads as a small turn at the cost of a plain
    /// copy (the software renderer's turned copies are several times slower). [Limit: +-30]
    void blitLeaning(SDL_Texture* texture, const ScreenRect& dst, Color tint, float leanDegrees);
    /// Tiles a texture of tile-sized pieces over r from origin, clipped to r; opaque tiles skip blending.
    void tile(SDL_Texture* texture, const ScreenRect& r, Vec2 origin, Vec2 tileSize,
              Color tint = Color::white(), bool opaque = false);
    void fillRoundedRect(const ScreenRect& r, float radius, Color color);
    void strokeRoundedRect(const ScreenRect& r, float radius, float width, Color color);
    /// Vertical gradient from top to bottom colour.
    void fillGradientRect(const ScreenRect& r, Color top, Color bottom);
    void fillCircle(Vec2 centre, float radius, Color color);
    void fillEllipse(Vec2 centre, float rx, float ry, Color color, float rotationRad = 0.0f);
    void ring(Vec2 centre, float radius, float width, Color color);
    /// Arc-shaped wedge from startRad to endRad (screen angles, clockwise from +x, y down);
    /// centre and edge colours blend across it.
    void fillSector(Vec2 centre, float radius, float startRad, float endRad, Color centreColor,
                    Color edgeColor);
    /// Convex polygon, corners in order.
    void fillConvex(const std::vector<Vec2>& corners, Color color);
    /// Fan from centre over an outline (correct for outlines star-shaped about centre).
    /// closed joins the last corner back to the first; an open fan (a sector) does not, so
    /// no triangle is blended twice.
    void fillFan(Vec2 centre, const std::vector<Vec2>& outline, Color centreColor, Color edgeColor,
                 bool closed = true);
    void line(Vec2 a, Vec2 b, float width, Color color);
    void polyline(const std::vector<Vec2>& points, float width, Color color, bool closed = false);

    /// What the calls between beginProbe and endProbe drew: a digest of every call (the
    /// same digest, the same pixels) and a box around what each call may touch.
    struct Probe {
        uint64_t digest = 0;
        std::vector<ScreenRect> boxes;
        /// The boxes of calls a clip must not cut (scaled, turned or tiled copies): clipped,
        /// they may sample their picture at other points.
        std::vector<ScreenRect> whole;
    };
    /// Starts noting calls; discard: they are noted only, nothing is drawn. Draws what was
    /// collected before it first.
    void beginProbe(bool discard);
    Probe endProbe();
    /// Mixes what a drawing depends on beyond its calls (a text, a picture's version) into the probe.
    void note(uint64_t value);
    void note(std::string_view text);

    /// Limits all drawing to clip (whole pixels); null: the whole target.
    void setClip(const ScreenRect* clip);

    /// Triangles drawn so far (the benchmark's measure of work).
    size_t triangles() const { return m_triangles; }
    /// Calls into the renderer so far: batches, rects and textures.
    size_t drawCalls() const { return m_drawCalls; }

private:
    void vertex(Vec2 p, Color c);
    void tri(int a, int b, int c);
    void submit();
    void noteFloat(float v);
    void noteBox(float x0, float y0, float x1, float y1, bool whole = false);
    void noteTexture(SDL_Texture* texture, const SDL_FRect& f, Color tint);
    /// Whether calls are kept for the end of the frame rather than drawn.
    bool keeping() const;
    /// A call drawn at once on the screen: the kept frame no longer knows what it shows.
    void drewOnScreen();
    /// Draws what the frame kept so far, the rest of it drawn as it comes.
    void settle();
    void copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, Color tint, int blend,
              double angle, bool flipX, const SDL_Rect* clip);
    void restoreState();

    SDL_Renderer* m_renderer;
    std::unique_ptr<SurfaceTriangles> m_surfaceTriangles;
    std::unique_ptr<RetainedFrame> m_frame;
    bool m_retained = true;
    bool m_inFrame = false;
    bool m_settled = false;          ///< the frame so far is drawn: the rest is drawn as it comes
    SDL_Texture* m_target = nullptr; ///< null: the screen
    bool m_viewported = false;
    int m_viewport[4] = {0, 0, 0, 0};
    std::vector<std::pair<int, int>>
        m_shapeEnds; ///< vertex and index counts where each shape of the batch ends
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    size_t m_triangles = 0;
    size_t m_drawCalls = 0;
    int m_batchStart = 0; ///< first vertex of the shape being built
    bool m_clipped = false;
    int m_clip[4] = {0, 0, 0, 0}; ///< x, y, w, h of the clip when m_clipped
    bool m_probing = false;
    bool m_discard = false;
    Probe m_probe;
    float m_shape[4] = {0, 0, -1, -1}; ///< the box of the shape being built; empty when x1 < x0
};

/// Number of segments for a round shape of this radius in pixels.
int segmentsFor(float radiusPixels);

} // namespace ghost::sdl

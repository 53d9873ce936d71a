#pragma once

#include <SDL_rect.h>

#include <cstdint>
#include <optional>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Vertex;

namespace ghost::sdl {

/// Coloured triangles drawn straight into the surface a software renderer draws on, pixel
/// for pixel what the renderer's own geometry call gives (the same covered pixels, colours
/// and blend, the blend still its own), without what makes that call slow: a picture of
/// each triangle's whole bounding box and four divisions per pixel. Runs of triangles the
/// renderer may draw as rectangles (same-coloured neighbours) still go to the renderer.
/// Anything else than blending into the renderer's own surface goes to it unchanged.
class SurfaceTriangles {
public:
    /// target: the surface the renderer was made for; borrowed. ownBlend: each triangle is
    /// blended as it is filled where this machine's blit is known to blend the same (asked
    /// once), else gathered and blended through the blit.
    explicit SurfaceTriangles(SDL_Surface* target, bool ownBlend = true);
    ~SurfaceTriangles();
    SurfaceTriangles(const SurfaceTriangles&) = delete;
    SurfaceTriangles& operator=(const SurfaceTriangles&) = delete;

    /// Draws the indexed triangles as SDL_RenderGeometry(renderer, null, ...) would; with
    /// spots, only within them (surface pixels, none overlapping another), as that call
    /// would with each spot added to its clip in turn.
    void draw(SDL_Renderer* renderer, const SDL_Vertex* vertices, int vertexCount, const int* indices,
              int indexCount, const std::vector<SDL_Rect>* spots = nullptr);

private:
    struct Clip {
        int x0, y0, x1, y1; ///< the pixels drawn to: x0 <= x < x1, y0 <= y < y1
    };
    /// One triangle; points in the renderer's fixed point (whole pixels times two).
    void fill(const int (&x)[3], const int (&y)[3], const SDL_Vertex* const (&v)[3], const Clip& clip);

    /// Blends what the scratch gathered into the target and clears it; box: that box whole.
    void blendGathered(std::optional<SDL_Rect> box = std::nullopt);
    /// Blends what is gathered band by band, each over the span its rows gathered.
    void blendBands();

    SDL_Surface* m_target;
    /// The target's size, clear but for triangles gathered to be blended in one go: none of
    /// them shares a pixel with another, so the order they are blended in does not matter.
    SDL_Surface* m_scratch = nullptr;
    std::vector<uint8_t> m_taken; ///< 1 where the scratch holds a gathered pixel
    std::vector<int> m_rowFirst;  ///< first gathered pixel of each row (width: none)
    std::vector<int> m_rowLast;   ///< last gathered pixel of each row (-1: none)
    int m_gatheredTop = 0;        ///< the rows holding gathered pixels: top <= y < bottom
    int m_gatheredBottom = 0;
    std::vector<int> m_spans;        ///< first and last pixel of each row of the triangle being drawn
    std::vector<Clip> m_clips;       ///< where the triangles being drawn may go
    bool m_clearLeavesAlone = false; ///< blending a clear pixel changes nothing here
    bool m_ownBlend = false;
};

} // namespace ghost::sdl

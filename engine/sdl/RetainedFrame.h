#pragma once

#include <SDL_blendmode.h>
#include <SDL_rect.h>
#include <SDL_render.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/Color.h"

struct SDL_Surface;

namespace ghost::sdl {

class SurfaceTriangles;

/// One frame's drawing calls for a software renderer's surface, kept instead of drawn and
/// drawn at its end only where they differ from the frame before: the calls are compared
/// one by one (the same call, the same pixels) and every spot a changed, new or gone call
/// touches is drawn anew from the frame's last call that covers the whole surface. Owned
/// by the Painter, which keeps the renderer's state; main thread only.
class RetainedFrame {
public:
    /// What a call is drawn under: the clip (relative to the viewport, as the renderer takes it).
    struct State {
        bool clipped = false;
        SDL_Rect clip{0, 0, 0, 0};
        bool viewported = false;
        SDL_Rect viewport{0, 0, 0, 0};
    };

    /// target: the surface the renderer draws on; borrowed.
    explicit RetainedFrame(SDL_Surface* target);

    void begin();
    void clear(Color color);
    void rect(const SDL_Rect& rect, Color color, const State& state);
    /// A copy as SDL_RenderCopyExF would make it: src null for the whole texture, blend the
    /// texture's own for this copy.
    void copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, Color tint,
              SDL_BlendMode blend, double angle, SDL_RendererFlip flip, const State& state);
    /// One batch of coloured triangles; shapeEnds: where each shape's vertices and indices end.
    void batch(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices,
               const std::vector<std::pair<int, int>>& shapeEnds, const State& state);
    /// Whether a call kept this frame copies the texture.
    bool uses(SDL_Texture* texture) const;
    /// Draws what was kept; whole: everything from the last covering call, the frame before
    /// left out of it. Leaves the renderer's clip and viewport for the caller to set again.
    void draw(SDL_Renderer* renderer, SurfaceTriangles* triangles, bool whole);
    /// The surface no longer shows the last frame drawn (something else drew on it).
    void forget() { m_known = false; }
    /// Share of the surface's pixels the last frame drew (1: all of it).
    double drawnShare() const { return m_drawnShare; }

    /// A texture's version: a new one for each texture, and again whenever it is drawn into.
    static uint64_t versionOf(SDL_Texture* texture);
    static void changed(SDL_Texture* texture);

private:
    enum class Kind : uint8_t { Clear, Rect, Copy, Batch };
    struct Command {
        Kind kind;
        State state;
        Color color;
        SDL_Rect rect{};
        SDL_Texture* texture = nullptr;
        bool hasSrc = false;
        SDL_Rect src{};
        SDL_FRect dst{};
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        double angle = 0.0;
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        int vertex0 = 0, vertexCount = 0, index0 = 0, indexCount = 0;
        SDL_Rect box{}; ///< surface pixels it may change
        bool covers = false;
    };
    /// What the frames are compared by: a call, or a run of a batch's shapes whose pixels
    /// depend on each other.
    struct Element {
        uint64_t digest;
        SDL_Rect box;
        bool whole; ///< a clip must not cut it (a scaled or turned copy samples elsewhere)
    };

    SDL_Rect boxOf(float x0, float y0, float x1, float y1, const State& state) const;
    /// Whether a rect drawn under state covers every pixel of the surface.
    bool paintsAll(int x, int y, int w, int h, const State& state) const;
    void add(Command command, uint64_t digest, bool whole);
    /// The spots to draw anew, none overlapping another; false: draw everything.
    bool damage(size_t firstElement, std::vector<SDL_Rect>& rects);
    void run(SDL_Renderer* renderer, SurfaceTriangles* triangles, const Command& c, const SDL_Rect* within);
    void runBatch(SDL_Renderer* renderer, SurfaceTriangles& triangles, const Command& c,
                  const std::vector<SDL_Rect>& spots);

    SDL_Surface* m_target;
    std::vector<Command> m_commands;
    std::vector<size_t> m_firstElement; ///< per command, its first element
    std::vector<Element> m_elements;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    std::vector<SDL_Texture*> m_textures;
    std::vector<Element> m_last; ///< the frame the surface shows
    bool m_known = false;        ///< the surface shows m_last
    int m_lastW = 0, m_lastH = 0;
    double m_drawnShare = 1.0;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_where; ///< scratch of damage()
};

} // namespace ghost::sdl

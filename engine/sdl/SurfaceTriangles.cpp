#include "engine/sdl/SurfaceTriangles.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace ghost::sdl {

namespace {

/// Rows blended in one piece around a triangle: fewer calls against fewer clear pixels.
constexpr int BAND_ROWS = 8;

bool sameColor(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

/// Twice the signed area of a b c: the renderer's edge function.
int64_t cross(int ax, int ay, int bx, int by, int64_t cx, int64_t cy) {
    return int64_t{bx - ax} * (cy - ay) - int64_t{by - ay} * (cx - ax);
}

/// The renderer's top-left rule: which edges own the pixels centred on them.
bool topLeft(int ax, int ay, int bx, int by, bool clockwise) {
    if (clockwise) return (ay == by && ax < bx) || by < ay;
    return (ay == by && bx < ax) || ay < by;
}

int64_t floorDiv(int64_t n, int64_t d) {
    const int64_t q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

/// n / d for n >= 0, by a multiplication where n fits 32 bits: exact, as the check after it
/// corrects the one it may fall short.
struct Divider {
    int64_t d;
    uint64_t reciprocal;
    explicit Divider(int64_t divisor)
        : d(divisor), reciprocal(divisor > 1 && divisor <= UINT32_MAX ? (uint64_t{1} << 32) / static_cast<uint64_t>(divisor)
                                                                    : 0) {}
    int operator()(int64_t n) const {
        if (reciprocal == 0 || n > static_cast<int64_t>(UINT32_MAX)) return static_cast<int>(n / d);
        const uint64_t un = static_cast<uint64_t>(n);
        uint64_t q = (un * reciprocal) >> 32;
        if (un - q * static_cast<uint64_t>(d) >= static_cast<uint64_t>(d)) ++q;
        return static_cast<int>(q);
    }
};

} // namespace

SurfaceTriangles::SurfaceTriangles(SDL_Surface* target) : m_target(target) {
    // Whether this machine's blend leaves a pixel under a clear one untouched, as it should:
    // asked once of the blend itself, over pixels of every kind.
    SDL_Surface* clear = SDL_CreateRGBSurfaceWithFormat(0, 256, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* under = SDL_CreateRGBSurfaceWithFormat(0, 256, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    if (clear != nullptr && under != nullptr) {
        SDL_SetSurfaceBlendMode(clear, SDL_BLENDMODE_BLEND);
        std::vector<uint32_t> before(256 * 4);
        uint32_t seed = 0x9E3779B9u;
        for (int i = 0; i < 256 * 4; ++i) {
            seed = seed * 1664525u + 1013904223u;
            static_cast<uint32_t*>(clear->pixels)[i] = seed & 0x00FFFFFFu;
            seed = seed * 1664525u + 1013904223u;
            before[static_cast<size_t>(i)] = static_cast<uint32_t*>(under->pixels)[i] = seed;
        }
        SDL_BlitSurface(clear, nullptr, under, nullptr);
        m_clearLeavesAlone = std::equal(before.begin(), before.end(), static_cast<uint32_t*>(under->pixels));
    }
    if (clear != nullptr) SDL_FreeSurface(clear);
    if (under != nullptr) SDL_FreeSurface(under);
}

SurfaceTriangles::~SurfaceTriangles() {
    if (m_scratch != nullptr) SDL_FreeSurface(m_scratch);
}

void SurfaceTriangles::draw(SDL_Renderer* renderer, const SDL_Vertex* vertices, int vertexCount,
                            const int* indices, int indexCount) {
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &blend);
    float sx = 0.0f, sy = 0.0f;
    SDL_RenderGetScale(renderer, &sx, &sy);
    if (m_target == nullptr || m_target->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(m_target) ||
        SDL_GetRenderTarget(renderer) != nullptr || blend != SDL_BLENDMODE_BLEND || sx != 1.0f || sy != 1.0f) {
        SDL_RenderGeometry(renderer, nullptr, vertices, vertexCount, indices, indexCount);
        return;
    }
    if (m_scratch == nullptr || m_scratch->w < m_target->w || m_scratch->h < m_target->h) {
        if (m_scratch != nullptr) SDL_FreeSurface(m_scratch);
        m_scratch = SDL_CreateRGBSurfaceWithFormat(0, m_target->w, m_target->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (m_scratch == nullptr) {
            SDL_RenderGeometry(renderer, nullptr, vertices, vertexCount, indices, indexCount);
            return;
        }
        SDL_SetSurfaceRLE(m_scratch, 0);
        SDL_SetSurfaceBlendMode(m_scratch, SDL_BLENDMODE_BLEND);
    }
    // What the renderer clips to: its viewport, within it the clip rect, within the surface.
    SDL_Rect viewport{};
    SDL_RenderGetViewport(renderer, &viewport);
    SDL_Rect clip = viewport;
    if (SDL_RenderIsClipEnabled(renderer)) {
        SDL_Rect c{};
        SDL_RenderGetClipRect(renderer, &c);
        c.x += viewport.x;
        c.y += viewport.y;
        SDL_IntersectRect(&viewport, &c, &clip);
    }
    Clip box{std::max(0, clip.x), std::max(0, clip.y), std::min(m_target->w, clip.x + clip.w),
             std::min(m_target->h, clip.y + clip.h)};
    // Whatever the renderer still holds goes first; the blits below are clipped by hand.
    SDL_RenderFlush(renderer);
    SDL_SetClipRect(m_target, nullptr);
    const auto colorOf = [&](int i) { return vertices[indices[i]].color; };
    // Two neighbours the renderer may fill as one rectangle (one colour, corners on two
    // columns and two rows): such a run is left to it whole, split where no two neighbours
    // can pair, so its pairing is unchanged.
    const auto mayPair = [&](int t) {
        const SDL_Color c = colorOf(3 * t);
        int xs[2], ys[2], nx = 0, ny = 0;
        for (int i = 3 * t; i < 3 * t + 6; ++i) {
            if (!sameColor(colorOf(i), c)) return false;
            const int px = static_cast<int>(vertices[indices[i]].position.x);
            const int py = static_cast<int>(vertices[indices[i]].position.y);
            if (std::find(xs, xs + nx, px) == xs + nx) {
                if (nx == 2) return false;
                xs[nx++] = px;
            }
            if (std::find(ys, ys + ny, py) == ys + ny) {
                if (ny == 2) return false;
                ys[ny++] = py;
            }
        }
        return true;
    };
    const int triangles = indexCount / 3;
    for (int t = 0; t < triangles;) {
        int last = t;
        while (last + 1 < triangles && mayPair(last))
            ++last;
        if (last > t) {
            SDL_RenderGeometry(renderer, nullptr, vertices, vertexCount, indices + 3 * t, 3 * (last - t + 1));
            SDL_RenderFlush(renderer);
            SDL_SetClipRect(m_target, nullptr);
        } else {
            int x[3], y[3];
            const SDL_Vertex* v[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = &vertices[indices[3 * t + k]];
                // The renderer's own rounding: towards zero to a whole pixel, in halves.
                x[k] = (static_cast<int>(v[k]->position.x) + viewport.x) * 2;
                y[k] = (static_cast<int>(v[k]->position.y) + viewport.y) * 2;
            }
            fill(x, y, v, box);
        }
        t = last + 1;
    }
}

void SurfaceTriangles::fill(const int (&x)[3], const int (&y)[3], const SDL_Vertex* const (&v)[3],
                            const Clip& clip) {
    int64_t area = cross(x[0], y[0], x[1], y[1], x[2], y[2]);
    if (area == 0) return;
    const int minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
    const int minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
    // The bounding box as the renderer takes it, clipped; an empty one draws nothing.
    int bx0 = minX >> 1, by0 = minY >> 1;
    int bx1 = bx0 + ((maxX - minX) >> 1), by1 = by0 + ((maxY - minY) >> 1);
    if (bx1 <= bx0 || by1 <= by0) return;
    bx0 = std::max(bx0, clip.x0);
    by0 = std::max(by0, clip.y0);
    bx1 = std::min(bx1, clip.x1);
    by1 = std::min(by1, clip.y1);
    if (bx1 <= bx0 || by1 <= by0) return;

    const bool clockwise = area > 0;
    const int64_t sign = clockwise ? 1 : -1;
    area = std::abs(area);
    // Edge functions at the centre of the box's first pixel, and their steps per pixel.
    const int64_t px = int64_t{bx0} * 2 + 1, py = int64_t{by0} * 2 + 1;
    int64_t row[3] = {sign * cross(x[1], y[1], x[2], y[2], px, py), sign * cross(x[2], y[2], x[0], y[0], px, py),
                      sign * cross(x[0], y[0], x[1], y[1], px, py)};
    const int64_t stepX[3] = {sign * 2 * (y[1] - y[2]), sign * 2 * (y[2] - y[0]), sign * 2 * (y[0] - y[1])};
    const int64_t stepY[3] = {sign * 2 * (x[2] - x[1]), sign * 2 * (x[0] - x[2]), sign * 2 * (x[1] - x[0])};
    const int64_t bias[3] = {topLeft(x[1], y[1], x[2], y[2], clockwise) ? 0 : -1,
                             topLeft(x[2], y[2], x[0], y[0], clockwise) ? 0 : -1,
                             topLeft(x[0], y[0], x[1], y[1], clockwise) ? 0 : -1};
    const SDL_Color& c0 = v[0]->color;
    const SDL_Color& c1 = v[1]->color;
    const SDL_Color& c2 = v[2]->color;
    const bool uniform = sameColor(c0, c1) && sameColor(c1, c2);
    const uint32_t flat = (uint32_t{c0.a} << 24) | (uint32_t{c0.r} << 16) | (uint32_t{c0.g} << 8) | c0.b;
    const Divider divide(area);
    const int64_t channelStep[4] = {stepX[0] * c0.r + stepX[1] * c1.r + stepX[2] * c2.r,
                                    stepX[0] * c0.g + stepX[1] * c1.g + stepX[2] * c2.g,
                                    stepX[0] * c0.b + stepX[1] * c1.b + stepX[2] * c2.b,
                                    stepX[0] * c0.a + stepX[1] * c1.a + stepX[2] * c2.a};

    const int w = bx1 - bx0, h = by1 - by0;
    m_spans.assign(static_cast<size_t>(h) * 2, -1);
    for (int j = 0; j < h; ++j) {
        // The pixels of this row inside all three edges: w + bias >= 0 for each.
        int64_t lo = 0, hi = w - 1;
        for (int e = 0; e < 3 && lo <= hi; ++e) {
            const int64_t at = row[e] + bias[e], s = stepX[e];
            if (s == 0) {
                if (at < 0) hi = -1;
            } else if (s > 0) {
                lo = std::max(lo, floorDiv(-at + s - 1, s));
            } else {
                hi = std::min(hi, floorDiv(at, -s));
            }
        }
        if (lo <= hi) {
            auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_scratch->pixels) +
                                                    static_cast<ptrdiff_t>(j) * m_scratch->pitch);
            if (uniform) {
                std::fill(out + lo, out + hi + 1, flat);
            } else {
                const int64_t w0 = row[0] + lo * stepX[0], w1 = row[1] + lo * stepX[1], w2 = row[2] + lo * stepX[2];
                int64_t n[4] = {w0 * c0.r + w1 * c1.r + w2 * c2.r, w0 * c0.g + w1 * c1.g + w2 * c2.g,
                                w0 * c0.b + w1 * c1.b + w2 * c2.b, w0 * c0.a + w1 * c1.a + w2 * c2.a};
                for (int64_t i = lo; i <= hi; ++i) {
                    out[i] = (static_cast<uint32_t>(divide(n[3]) & 0xFF) << 24) |
                             (static_cast<uint32_t>(divide(n[0]) & 0xFF) << 16) |
                             (static_cast<uint32_t>(divide(n[1]) & 0xFF) << 8) |
                             static_cast<uint32_t>(divide(n[2]) & 0xFF);
                    for (int c = 0; c < 4; ++c)
                        n[c] += channelStep[c];
                }
            }
            m_spans[static_cast<size_t>(j) * 2] = static_cast<int>(lo);
            m_spans[static_cast<size_t>(j) * 2 + 1] = static_cast<int>(hi);
        }
        for (int e = 0; e < 3; ++e)
            row[e] += stepY[e];
    }
    // The renderer's own blend of the whole box, its pixels outside the triangle clear; in
    // bands around the triangle where a clear pixel is known to leave the surface as it is.
    const int band = m_clearLeavesAlone ? BAND_ROWS : h;
    for (int j0 = 0; j0 < h; j0 += band) {
        int lo = m_clearLeavesAlone ? w : 0, hi = m_clearLeavesAlone ? -1 : w - 1;
        const int j1 = std::min(h, j0 + band);
        for (int j = j0; j < j1 && m_clearLeavesAlone; ++j) {
            if (m_spans[static_cast<size_t>(j) * 2] < 0) continue;
            lo = std::min(lo, m_spans[static_cast<size_t>(j) * 2]);
            hi = std::max(hi, m_spans[static_cast<size_t>(j) * 2 + 1]);
        }
        if (hi < lo) continue;
        SDL_Rect from{lo, j0, hi - lo + 1, j1 - j0}, to{bx0 + lo, by0 + j0, hi - lo + 1, j1 - j0};
        SDL_BlitSurface(m_scratch, &from, m_target, &to);
    }
    for (int j = 0; j < h; ++j) {
        const int lo = m_spans[static_cast<size_t>(j) * 2], hi = m_spans[static_cast<size_t>(j) * 2 + 1];
        if (lo < 0) continue;
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_scratch->pixels) +
                                                static_cast<ptrdiff_t>(j) * m_scratch->pitch);
        std::memset(out + lo, 0, static_cast<size_t>(hi - lo + 1) * sizeof(uint32_t));
    }
}

} // namespace ghost::sdl

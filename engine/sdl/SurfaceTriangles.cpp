#include "engine/sdl/SurfaceTriangles.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <optional>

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
        : d(divisor), reciprocal(divisor > 1 && divisor <= UINT32_MAX
                                     ? (uint64_t{1} << 32) / static_cast<uint64_t>(divisor)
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

namespace {

/// The renderer's blend of one straight-alpha pixel over another, channel by channel: the
/// source's share is its alpha over 256, the surface's the rest of 255 over 256.
uint32_t blendOver(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const uint32_t rest = 255 - a;
    const auto channel = [&](int shift, uint32_t share) {
        return ((((s >> shift) & 0xFFu) * share) >> 8) + ((((d >> shift) & 0xFFu) * rest) >> 8);
    };
    return (channel(24, 255) << 24) | (channel(16, a) << 16) | (channel(8, a) << 8) | channel(0, a);
}

/// Whether blendOver is this machine's blit: asked once of the blit itself, over every
/// alpha against every channel value, the other channels and the surface's at random.
bool blendIsOurs() {
    static const bool ours = [] {
        constexpr int N = 256;
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, N, N, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, N, N, 32, SDL_PIXELFORMAT_ARGB8888);
        bool same =
            src != nullptr && dst != nullptr && SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND) == 0;
        std::vector<uint32_t> before(size_t{N} * N);
        uint32_t seed = 0x2545F491u;
        const auto next = [&] {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            return seed;
        };
        if (same) {
            for (int i = 0; i < N * N; ++i) {
                const uint32_t value = static_cast<uint32_t>(i % N), alpha = static_cast<uint32_t>(i / N);
                const int lane = 8 * ((i / N) % 3);
                const uint32_t others = next() & ~(0xFFu << lane) & 0x00FFFFFFu;
                static_cast<uint32_t*>(src->pixels)[i] = (alpha << 24) | (value << lane) | others;
                before[static_cast<size_t>(i)] = static_cast<uint32_t*>(dst->pixels)[i] = next();
            }
            same = SDL_BlitSurface(src, nullptr, dst, nullptr) == 0;
        }
        for (int i = 0; same && i < N * N; ++i)
            same = blendOver(static_cast<uint32_t*>(src->pixels)[i], before[static_cast<size_t>(i)]) ==
                   static_cast<uint32_t*>(dst->pixels)[i];
        if (src != nullptr) SDL_FreeSurface(src);
        if (dst != nullptr) SDL_FreeSurface(dst);
        return same;
    }();
    return ours;
}

} // namespace

SurfaceTriangles::SurfaceTriangles(SDL_Surface* target, bool ownBlend)
    : m_target(target), m_ownBlend(ownBlend && blendIsOurs()) {
    // Whether this machine's blend leaves a pixel under a clear one untouched, as it should:
    // asked once of the blend itself, over pixels of every kind.
    SDL_Surface* clear = SDL_CreateRGBSurfaceWithFormat(0, 256, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* under = SDL_CreateRGBSurfaceWithFormat(0, 256, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    if (clear != nullptr && under != nullptr) {
        SDL_SetSurfaceBlendMode(clear, SDL_BLENDMODE_BLEND);
        std::vector<uint32_t> before(size_t{256} * 4);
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
    // The blit would blend each triangle's clear surroundings too: only where that changes
    // nothing is a triangle's own blend the same.
    m_ownBlend = m_ownBlend && m_clearLeavesAlone;
}

SurfaceTriangles::~SurfaceTriangles() {
    if (m_scratch != nullptr) SDL_FreeSurface(m_scratch);
}

void SurfaceTriangles::draw(SDL_Renderer* renderer, const SDL_Vertex* vertices, int vertexCount,
                            const int* indices, int indexCount, const std::vector<SDL_Rect>* spots) {
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &blend);
    float sx = 0.0f, sy = 0.0f;
    SDL_RenderGetScale(renderer, &sx, &sy);
    if (m_target == nullptr || m_target->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        SDL_MUSTLOCK(m_target) || SDL_GetRenderTarget(renderer) != nullptr || blend != SDL_BLENDMODE_BLEND ||
        sx != 1.0f || sy != 1.0f) {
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
        m_taken.assign(static_cast<size_t>(m_target->w) * static_cast<size_t>(m_target->h), 0);
        m_rowFirst.assign(static_cast<size_t>(m_target->h), m_target->w);
        m_rowLast.assign(static_cast<size_t>(m_target->h), -1);
        m_gatheredTop = m_target->h;
        m_gatheredBottom = 0;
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
    const Clip box{std::max(0, clip.x), std::max(0, clip.y), std::min(m_target->w, clip.x + clip.w),
                   std::min(m_target->h, clip.y + clip.h)};
    m_clips.clear();
    if (spots == nullptr) {
        m_clips.push_back(box);
    } else {
        for (const SDL_Rect& s : *spots) {
            const Clip c{std::max(box.x0, s.x), std::max(box.y0, s.y), std::min(box.x1, s.x + s.w),
                         std::min(box.y1, s.y + s.h)};
            if (c.x0 < c.x1 && c.y0 < c.y1) m_clips.push_back(c);
        }
    }
    if (m_clips.empty()) return;
    const bool clipped = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
    SDL_Rect ownClip{};
    if (clipped) SDL_RenderGetClipRect(renderer, &ownClip);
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
            blendGathered();
            for (const Clip& c : m_clips) {
                // The renderer's clip is relative to its viewport.
                if (spots != nullptr) {
                    const SDL_Rect spot{c.x0 - viewport.x, c.y0 - viewport.y, c.x1 - c.x0, c.y1 - c.y0};
                    SDL_RenderSetClipRect(renderer, &spot);
                }
                SDL_RenderGeometry(renderer, nullptr, vertices, vertexCount, indices + ptrdiff_t{3} * t,
                                   3 * (last - t + 1));
                SDL_RenderFlush(renderer);
            }
            if (spots != nullptr) SDL_RenderSetClipRect(renderer, clipped ? &ownClip : nullptr);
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
            for (const Clip& c : m_clips)
                fill(x, y, v, c);
        }
        t = last + 1;
    }
    blendGathered();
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
    const int64_t row[3] = {sign * cross(x[1], y[1], x[2], y[2], px, py),
                            sign * cross(x[2], y[2], x[0], y[0], px, py),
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
    // A colour's steps along a row, as a quotient and a remainder of the area; none for one colour.
    const Divider divide(uniform ? 1 : area);
    int64_t channelQuotient[4] = {0, 0, 0, 0}, channelRemainder[4] = {0, 0, 0, 0};
    if (!uniform) {
        const int64_t channelStep[4] = {stepX[0] * c0.r + stepX[1] * c1.r + stepX[2] * c2.r,
                                        stepX[0] * c0.g + stepX[1] * c1.g + stepX[2] * c2.g,
                                        stepX[0] * c0.b + stepX[1] * c1.b + stepX[2] * c2.b,
                                        stepX[0] * c0.a + stepX[1] * c1.a + stepX[2] * c2.a};
        for (int c = 0; c < 4; ++c) {
            channelQuotient[c] = floorDiv(channelStep[c], area);
            channelRemainder[c] = channelStep[c] - channelQuotient[c] * area;
        }
    }

    const int w = bx1 - bx0, h = by1 - by0;
    m_spans.assign(static_cast<size_t>(h) * 2, -1);
    // Each edge bounds a row's pixels from one side: floor((m + j * step) / d) on row j,
    // stepped row by row with its remainder instead of divided anew.
    struct Bound {
        bool low = false, none = false; ///< a first pixel (else a last); no pixel at all
        int64_t d = 1, q = 0, r = 0, dq = 0, dr = 0;
        int64_t at = 0, atStep = 0; ///< for an edge along the rows: the edge function itself
    } bounds[3];
    for (int e = 0; e < 3; ++e) {
        Bound& b = bounds[e];
        const int64_t at = row[e] + bias[e], sx = stepX[e];
        if (sx == 0) {
            b.none = true;
            b.at = at;
            b.atStep = stepY[e];
            continue;
        }
        // First pixel: ceil(-at / sx) = floor((-at + sx - 1) / sx); last: floor(at / -sx).
        b.low = sx > 0;
        b.d = b.low ? sx : -sx;
        const int64_t m = b.low ? -at + sx - 1 : at, step = b.low ? -stepY[e] : stepY[e];
        b.q = floorDiv(m, b.d);
        b.r = m - b.q * b.d;
        b.dq = floorDiv(step, b.d);
        b.dr = step - b.dq * b.d;
    }
    bool overlaps = false;
    for (int j = 0; j < h; ++j) {
        // The pixels of this row inside all three edges: w + bias >= 0 for each.
        int64_t lo = 0, hi = w - 1;
        for (Bound& b : bounds) {
            if (b.none) {
                if (b.at < 0) hi = -1;
                b.at += b.atStep;
                continue;
            }
            if (b.low)
                lo = std::max(lo, b.q);
            else
                hi = std::min(hi, b.q);
            b.q += b.dq;
            b.r += b.dr;
            if (b.r >= b.d) {
                b.r -= b.d;
                ++b.q;
            }
        }
        if (lo > hi) continue;
        m_spans[static_cast<size_t>(j) * 2] = static_cast<int>(lo);
        m_spans[static_cast<size_t>(j) * 2 + 1] = static_cast<int>(hi);
        overlaps = overlaps ||
                   (!m_ownBlend &&
                    std::memchr(&m_taken[static_cast<size_t>(by0 + j) * static_cast<size_t>(m_target->w) +
                                         static_cast<size_t>(bx0 + lo)],
                                1, (static_cast<size_t>(hi - lo) + 1)) != nullptr);
    }
    // A pixel blended twice must see the first blend: what is gathered goes first.
    if (overlaps) blendGathered();
    SDL_Surface* into = m_ownBlend ? m_target : m_scratch;
    for (int j = 0; j < h; ++j) {
        const int lo = m_spans[static_cast<size_t>(j) * 2], hi = m_spans[static_cast<size_t>(j) * 2 + 1];
        if (lo < 0) continue;
        const int rowY = by0 + j;
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(into->pixels) +
                                                static_cast<ptrdiff_t>(rowY) * into->pitch) +
                    bx0;
        if (uniform && m_ownBlend) {
            for (int i = lo; i <= hi; ++i)
                out[i] = blendOver(flat, out[i]);
        } else if (uniform) {
            std::fill(out + lo, out + hi + 1, flat);
        } else {
            const int64_t w0 = row[0] + int64_t{j} * stepY[0] + lo * stepX[0],
                          w1 = row[1] + int64_t{j} * stepY[1] + lo * stepX[1],
                          w2 = row[2] + int64_t{j} * stepY[2] + lo * stepX[2];
            const int64_t n[4] = {w0 * c0.r + w1 * c1.r + w2 * c2.r, w0 * c0.g + w1 * c1.g + w2 * c2.g,
                                  w0 * c0.b + w1 * c1.b + w2 * c2.b, w0 * c0.a + w1 * c1.a + w2 * c2.a};
            // Each channel is n / area, n never below zero in the triangle: its quotient and
            // remainder step along the row, as the bounds do down the box.
            int64_t q[4], r[4];
            for (int c = 0; c < 4; ++c) {
                q[c] = divide(n[c]);
                r[c] = n[c] - q[c] * area;
            }
            for (int i = lo; i <= hi; ++i) {
                const uint32_t pixel =
                    (static_cast<uint32_t>(q[3] & 0xFF) << 24) | (static_cast<uint32_t>(q[0] & 0xFF) << 16) |
                    (static_cast<uint32_t>(q[1] & 0xFF) << 8) | static_cast<uint32_t>(q[2] & 0xFF);
                out[i] = m_ownBlend ? blendOver(pixel, out[i]) : pixel;
                for (int c = 0; c < 4; ++c) {
                    q[c] += channelQuotient[c];
                    r[c] += channelRemainder[c];
                    if (r[c] >= area) {
                        r[c] -= area;
                        ++q[c];
                    }
                }
            }
        }
        if (m_ownBlend) continue;
        std::memset(&m_taken[static_cast<size_t>(rowY) * static_cast<size_t>(m_target->w) +
                             static_cast<size_t>(bx0 + lo)],
                    1, (static_cast<size_t>(hi - lo) + 1));
        m_rowFirst[static_cast<size_t>(rowY)] = std::min(m_rowFirst[static_cast<size_t>(rowY)], bx0 + lo);
        m_rowLast[static_cast<size_t>(rowY)] = std::max(m_rowLast[static_cast<size_t>(rowY)], bx0 + hi);
    }
    if (m_ownBlend) return;
    m_gatheredTop = std::min(m_gatheredTop, by0);
    m_gatheredBottom = std::max(m_gatheredBottom, by1);
    // Where a clear pixel's blend may change the surface, each triangle is blended over its
    // whole box, as the renderer does.
    if (!m_clearLeavesAlone) blendGathered(SDL_Rect{bx0, by0, w, h});
}

void SurfaceTriangles::blendGathered(std::optional<SDL_Rect> box) {
    if (m_gatheredTop >= m_gatheredBottom) return;
    if (box) {
        SDL_Rect to = *box;
        SDL_BlitSurface(m_scratch, &*box, m_target, &to);
    } else {
        blendBands();
    }
    for (int y = m_gatheredTop; y < m_gatheredBottom; ++y) {
        const int lo = m_rowFirst[static_cast<size_t>(y)], hi = m_rowLast[static_cast<size_t>(y)];
        if (hi < lo) continue;
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_scratch->pixels) +
                                                static_cast<ptrdiff_t>(y) * m_scratch->pitch);
        std::memset(out + lo, 0, (static_cast<size_t>(hi - lo) + 1) * sizeof(uint32_t));
        std::memset(
            &m_taken[static_cast<size_t>(y) * static_cast<size_t>(m_target->w) + static_cast<size_t>(lo)], 0,
            (static_cast<size_t>(hi - lo) + 1));
        m_rowFirst[static_cast<size_t>(y)] = m_target->w;
        m_rowLast[static_cast<size_t>(y)] = -1;
    }
    m_gatheredTop = m_target->h;
    m_gatheredBottom = 0;
}

void SurfaceTriangles::blendBands() {
    // Each band of rows is blended over the span of what it gathered.
    for (int y0 = m_gatheredTop; y0 < m_gatheredBottom; y0 += BAND_ROWS) {
        const int y1 = std::min(m_gatheredBottom, y0 + BAND_ROWS);
        int lo = m_target->w, hi = -1;
        for (int y = y0; y < y1; ++y) {
            lo = std::min(lo, m_rowFirst[static_cast<size_t>(y)]);
            hi = std::max(hi, m_rowLast[static_cast<size_t>(y)]);
        }
        if (hi < lo) continue;
        SDL_Rect from{lo, y0, hi - lo + 1, y1 - y0}, to = from;
        SDL_BlitSurface(m_scratch, &from, m_target, &to);
    }
}

} // namespace ghost::sdl

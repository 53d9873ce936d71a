/*
 * Records a frame's drawing calls as commands, digests what each would draw, and repaints only the
 * parts of the surface where those digests differ from the last drawn frame. begin() empties the
 * lists, clear(), rect(), copy() and batch() append to them, and draw() replays them. draw()
 * starts at the last command that covers the surface, asks damage() for the changed spots, and
 * runs the commands cut to those spots, or uncut when there is no usable last frame or too much
 * has changed. It then keeps the elements in m_last for the next comparison, which holds only
 * while m_known is true and the surface keeps its size.
 */
#include "engine/sdl/RetainedFrame.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/sdl/SurfaceTriangles.h"

namespace ghost::sdl {

namespace {

constexpr int TILE = 16;             ///< pixels a side of the squares changes are gathered in
constexpr double WHOLE_BEYOND = 0.6; ///< share of the surface past which all of it is drawn
constexpr uint64_t SEED = 0xcbf29ce484222325ull;

// Folds v into the digest h; the order of the values counts. The multiplication carries bits only
// upwards, so the shift brings high ones back down. damage() compares calls by digest alone, so
// whatever can alter a call's pixels has to be mixed in.
uint64_t mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

// The exact bit pattern, with no rounding: 0.0 and -0.0 differ, which at worst redraws something
// unchanged.
uint64_t bitsOf(float v) {
    uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Channels are widened before the shift, since a byte promoted to int could reach the sign bit.
// Red 1, green 2, blue 3, alpha 4 gives 0x01020304.
uint64_t colorBits(Color c) {
    return (uint64_t{c.r} << 24) | (uint64_t{c.g} << 16) | (uint64_t{c.b} << 8) | c.a;
}

uint64_t colorBits(SDL_Color c) {
    return (uint64_t{c.r} << 24) | (uint64_t{c.g} << 16) | (uint64_t{c.b} << 8) | c.a;
}

// The casts through uint32_t keep a negative y from sign-extending over the half that holds x; the
// same goes for h and w.
uint64_t rectBits(const SDL_Rect& r) {
    return mix(
        mix(SEED, (static_cast<uint64_t>(static_cast<uint32_t>(r.x)) << 32) | static_cast<uint32_t>(r.y)),
        (static_cast<uint64_t>(static_cast<uint32_t>(r.w)) << 32) | static_cast<uint32_t>(r.h));
}

// A clip or viewport is mixed in only while its flag is set, so leftover numbers in an unused rect
// do not make equal calls look different.
uint64_t stateBits(const RetainedFrame::State& s) {
    uint64_t h = mix(SEED, (s.clipped ? 1u : 0u) | (s.viewported ? 2u : 0u));
    if (s.clipped) h = mix(h, rectBits(s.clip));
    if (s.viewported) h = mix(h, rectBits(s.viewport));
    return h;
}

bool empty(const SDL_Rect& r) {
    return r.w <= 0 || r.h <= 0;
}

// Edges are half open: a rect ending at x 16 does not meet one starting there. The {0, 0, 0, 0}
// that boxOf() returns for nothing visible meets no rect within the surface.
bool meet(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Shared edges count as held, so a box equal to the spot lies inside it.
bool holds(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// An empty rect adds nothing. Joined like the others, the empty box a batch starts with would
// stretch every result to the surface's corner.
SDL_Rect around(const SDL_Rect& a, const SDL_Rect& b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

bool sameColor(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

/// The colour of a triangle whose corners all have one; none otherwise.
bool uniform(const SDL_Vertex* v, const int* idx, SDL_Color& out) {
    out = v[idx[0]].color;
    return sameColor(out, v[idx[1]].color) && sameColor(out, v[idx[2]].color);
}

// Counted up before use, so the first version is 1 and 0 stays free to mean that a texture has
// none yet.
uint64_t s_versions = 0;

/// A version kept in a texture's user data: a number in a pointer's place, never followed.
void* asTag(uint64_t version) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(version)); // NOLINT(performance-no-int-to-ptr)
}

/// Adds spot to rects, grown over every rect it meets until it meets none.
void absorb(std::vector<SDL_Rect>& rects, SDL_Rect spot) {
    // A grown spot can reach rects already passed over, so passes repeat until one takes nothing.
    // With rects spanning 20 to 30 and 5 to 25 and a spot from 0 to 10, the first pass takes the
    // second rect and grows to 25, and the next takes the first and grows to 30.
    for (bool took = true; took;) {
        took = false;
        for (size_t r = 0; r < rects.size();) {
            if (!meet(rects[r], spot)) {
                ++r;
                continue;
            }
            spot = around(spot, rects[r]);
            // The next rect moves into place r, so r is not advanced.
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(r));
            took = true;
        }
    }
    rects.push_back(spot);
}

} // namespace

// Versions are given out on first use and live in the texture's user data, so that slot must not
// be used for anything else.
uint64_t RetainedFrame::versionOf(SDL_Texture* texture) {
    // Kept on the texture itself: a texture made where a freed one was starts without one.
    auto v = reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(texture));
    if (v == 0) {
        v = static_cast<uintptr_t>(++s_versions);
        SDL_SetTextureUserData(texture, asTag(v));
    }
    return v;
}

// A new version alters the digest of later copies of the texture, even when the call is otherwise
// the same. copy() reads the version as it records, so a change noted afterwards does not reach
// copies already kept.
void RetainedFrame::changed(SDL_Texture* texture) {
    SDL_SetTextureUserData(texture, asTag(++s_versions));
}

RetainedFrame::RetainedFrame(SDL_Surface* target) : m_target(target) {}

// Only the frame being recorded is emptied. m_last and m_known stay, as they describe what the
// surface still shows.
void RetainedFrame::begin() {
    m_commands.clear();
    m_firstElement.clear();
    m_elements.clear();
    m_vertices.clear();
    m_indices.clear();
    m_textures.clear();
}

// Turns edges given in viewport coordinates into surface pixels, cut to the clip and the surface.
// Without either offset or cut, edges at 10.3 and 20.5 become 9 and 22. The viewport's own size is
// not applied, so a box may be larger than what is drawn, which only costs extra redrawing.
SDL_Rect RetainedFrame::boxOf(float x0, float y0, float x1, float y1, const State& state) const {
    // A pixel of slack: the renderer truncates towards zero, and an edge on a fraction still
    // touches the pixel it crosses.
    const int vx = state.viewported ? state.viewport.x : 0, vy = state.viewported ? state.viewport.y : 0;
    // Converting a float outside int's range is undefined, so coordinates are clamped first, with
    // room left for the slack and the viewport's offset.
    const float far = 1e7f;
    const int ix0 = static_cast<int>(std::floor(std::clamp(x0, -far, far))) - 1 + vx;
    const int iy0 = static_cast<int>(std::floor(std::clamp(y0, -far, far))) - 1 + vy;
    const int ix1 = static_cast<int>(std::ceil(std::clamp(x1, -far, far))) + 1 + vx;
    const int iy1 = static_cast<int>(std::ceil(std::clamp(y1, -far, far))) + 1 + vy;
    SDL_Rect box{ix0, iy0, ix1 - ix0, iy1 - iy0};
    if (state.clipped) {
        // The clip is relative to the viewport, so it moves by the viewport's corner before it can
        // cut a box in surface pixels.
        const SDL_Rect clip{state.clip.x + vx, state.clip.y + vy, state.clip.w, state.clip.h};
        if (SDL_IntersectRect(&box, &clip, &box) == SDL_FALSE) return {0, 0, 0, 0};
    }
    // damage() turns boxes into mask indices without checking them, so every box has to end up
    // within the surface.
    const SDL_Rect surface{0, 0, m_target->w, m_target->h};
    if (SDL_IntersectRect(&box, &surface, &box) == SDL_FALSE) return {0, 0, 0, 0};
    return box;
}

// A wrong true would let draw() skip calls that still show, while a false only makes it start
// earlier.
bool RetainedFrame::paintsAll(int x, int y, int w, int h, const State& state) const {
    // Unclipped, in a viewport over the whole surface, over all of it once moved by its corner.
    if (state.clipped) return false;
    int vx = 0, vy = 0;
    if (state.viewported) {
        const SDL_Rect& v = state.viewport;
        if (v.x > 0 || v.y > 0 || v.x + v.w < m_target->w || v.y + v.h < m_target->h) return false;
        vx = v.x;
        vy = v.y;
    }
    return x + vx <= 0 && y + vy <= 0 && x + vx + w >= m_target->w && y + vy + h >= m_target->h;
}

// For calls that make exactly one element. m_firstElement runs parallel to m_commands, so the
// index is taken before the element is added; batch() keeps the same order by hand.
void RetainedFrame::add(Command command, uint64_t digest, bool whole) {
    m_firstElement.push_back(m_elements.size());
    m_elements.push_back({digest, command.box, whole});
    m_commands.push_back(command);
}

void RetainedFrame::clear(Color color) {
    Command c{};
    c.kind = Kind::Clear;
    c.color = color;
    c.box = {0, 0, m_target->w, m_target->h};
    // A clear paints the whole surface whatever the clip and viewport.
    c.covers = true;
    // Each kind of call mixes in its own number first, so a clear and a rect of one colour start
    // from different digests.
    add(c, mix(mix(SEED, 0xC1EA5ull), colorBits(color)), false);
}

void RetainedFrame::rect(const SDL_Rect& rect, Color color, const State& state) {
    Command c{};
    c.kind = Kind::Rect;
    c.state = state;
    c.color = color;
    c.rect = rect;
    c.box = boxOf(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.x + rect.w),
                  static_cast<float>(rect.y + rect.h), state);
    // Only an opaque rect hides what lies below; run() blends any other alpha. The exact rect is
    // tested here, not the box with its slack.
    c.covers = color.a == 255 && paintsAll(rect.x, rect.y, rect.w, rect.h, state);
    add(c, mix(mix(mix(mix(SEED, 0xF111ull), rectBits(rect)), colorBits(color)), stateBits(state)), false);
}

void RetainedFrame::copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, Color tint,
                         SDL_BlendMode blend, double angle, SDL_RendererFlip flip, const State& state) {
    Command c{};
    c.kind = Kind::Copy;
    c.state = state;
    c.texture = texture;
    c.hasSrc = src != nullptr;
    if (src != nullptr) c.src = *src;
    c.dst = dst;
    c.color = tint;
    c.blend = blend;
    c.angle = angle;
    c.flip = flip;
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const int sw = src != nullptr ? src->w : tw, sh = src != nullptr ? src->h : th;
    const bool turned = angle != 0.0 || flip != SDL_FLIP_NONE;
    // Both the truncated size and its fraction count: a width of 32.5 from a source of 32
    // truncates to 32, yet the floor test still marks it as scaled.
    const bool scaled = static_cast<int>(dst.w) != sw || static_cast<int>(dst.h) != sh ||
                        dst.w != std::floor(dst.w) || dst.h != std::floor(dst.h);
    if (turned) {
        // A turned copy stays inside the circle through the corners of its rect.
        const float reach = std::max({std::hypot(dst.w, dst.h) * 0.5f, dst.w, dst.h});
        const float cx = dst.x + dst.w * 0.5f, cy = dst.y + dst.h * 0.5f;
        c.box = boxOf(cx - reach, cy - reach, cx + reach, cy + reach, state);
    } else {
        c.box = boxOf(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h, state);
    }
    c.covers = blend == SDL_BLENDMODE_NONE && !turned && !scaled &&
               paintsAll(static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                         static_cast<int>(dst.h), state);
    // The address alone is not enough, since the same texture can get new pixels and a new texture
    // can take a freed one's address; the version tells them apart.
    uint64_t h = mix(mix(SEED, 0xC0B1ull), reinterpret_cast<uintptr_t>(texture));
    h = mix(h, versionOf(texture));
    h = mix(h, c.hasSrc ? rectBits(c.src) : 0u);
    for (float v : {dst.x, dst.y, dst.w, dst.h})
        h = mix(h, bitsOf(v));
    h = mix(mix(h, colorBits(tint)), static_cast<uint64_t>(blend));
    h = mix(mix(h, bitsOf(static_cast<float>(angle))), static_cast<uint64_t>(flip));
    add(c, mix(h, stateBits(state)), turned || scaled);
    m_textures.push_back(texture);
}

// Appends the batch to the shared arrays and splits it into elements, so one changed shape need
// not redraw the rest. The ends in shapeEnds count from the start of the arrays passed in, and
// indices stay relative to the batch's first vertex, as run() passes the pointer moved by vertex0.
void RetainedFrame::batch(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices,
                          const std::vector<std::pair<int, int>>& shapeEnds, const State& state) {
    Command c{};
    c.kind = Kind::Batch;
    c.state = state;
    // Offsets are kept rather than pointers, as later batches may make the vectors reallocate.
    c.vertex0 = static_cast<int>(m_vertices.size());
    c.vertexCount = static_cast<int>(vertices.size());
    c.index0 = static_cast<int>(m_indices.size());
    c.indexCount = static_cast<int>(indices.size());
    m_vertices.insert(m_vertices.end(), vertices.begin(), vertices.end());
    m_indices.insert(m_indices.end(), indices.begin(), indices.end());
    m_firstElement.push_back(m_elements.size());
    const uint64_t s = stateBits(state);
    int v0 = 0, i0 = 0;
    SDL_Color lastColor{};
    bool lastUniform = false;
    for (const auto& [vEnd, iEnd] : shapeEnds) {
        // A shape without indices draws nothing and gets no element.
        if (iEnd <= i0) continue;
        // What a shape draws is its triangles' corners, and which corners they share.
        const SDL_Vertex& start = vertices[static_cast<size_t>(indices[static_cast<size_t>(i0)])];
        float x0 = start.position.x, x1 = x0, y0 = start.position.y, y1 = y0;
        uint64_t h = mix(SEED, 0x7121ull);
        for (int i = i0; i < iEnd; ++i) {
            const int k = indices[static_cast<size_t>(i)];
            const SDL_Vertex& p = vertices[static_cast<size_t>(k)];
            x0 = std::min(x0, p.position.x);
            x1 = std::max(x1, p.position.x);
            y0 = std::min(y0, p.position.y);
            y1 = std::max(y1, p.position.y);
            // Corners are numbered within the shape, so it keeps its digest when shapes before it
            // gain or lose vertices: index 41 in a shape starting at 40 and index 45 in one
            // starting at 44 both mix in 1.
            h = mix(mix(mix(mix(h, bitsOf(p.position.x)), bitsOf(p.position.y)), colorBits(p.color)),
                    static_cast<uint64_t>(k - v0));
        }
        const Element e{mix(h, s), boxOf(x0, y0, x1, y1, state), false};
        // The renderer may fill two neighbouring triangles of one colour as a rectangle:
        // shapes meeting on such a pair are compared as one.
        SDL_Color first{};
        const bool firstUniform = uniform(vertices.data(), indices.data() + i0, first);
        // The size test keeps the merge within this batch, so that back() is not an element of an
        // earlier command.
        if (lastUniform && firstUniform && sameColor(first, lastColor) &&
            m_elements.size() > m_firstElement.back()) {
            // Merging chains: three such shapes in a row become one element, and a change in one
            // of them redraws the box around all three.
            Element& prev = m_elements.back();
            prev.digest = mix(prev.digest, e.digest);
            prev.box = around(prev.box, e.box);
        } else {
            m_elements.push_back(e);
        }
        // Reads the shape's last triangle, so a shape that has indices needs at least three.
        lastUniform = uniform(vertices.data(), indices.data() + iEnd - 3, lastColor);
        v0 = vEnd;
        i0 = iEnd;
    }
    // The box joins those of the elements and stays empty if there are none. A batch leaves covers
    // false, so it never lets draw() skip earlier calls.
    for (size_t i = m_firstElement.back(); i < m_elements.size(); ++i)
        c.box = around(c.box, m_elements[i].box);
    m_commands.push_back(c);
}

// Copies are kept by pointer and run only in draw(), so a recorded texture has to stay alive, with
// its pixels unchanged, until then. This tells whether one is still waited for.
bool RetainedFrame::uses(SDL_Texture* texture) const {
    return std::find(m_textures.begin(), m_textures.end(), texture) != m_textures.end();
}

// Matches the elements from firstElement on with m_last, marks the boxes of unmatched ones on a
// grid of squares, joins the squares into rects and widens those for elements that must not be
// cut. An unchanged frame gives true with no rects.
bool RetainedFrame::damage(size_t firstElement, std::vector<SDL_Rect>& rects) {
    const int w = m_target->w, h = m_target->h;
    if (!m_known || m_lastW != w || m_lastH != h) return false;
    // Calls of this frame matched with the last one's in order (a longest run of equal
    // calls in the same order): the pixels of a spot no unmatched call touches are the same.
    m_where.clear();
    for (size_t j = 0; j < m_last.size(); ++j)
        m_where[m_last[j].digest].push_back(static_cast<uint32_t>(j));
    const size_t n = m_elements.size() - firstElement;
    std::vector<std::pair<uint32_t, uint32_t>> pairs; // (this frame's, the last one's)
    for (size_t i = 0; i < n; ++i) {
        // Positions are listed in rising order and removed once paired, so each old element is
        // used at most once.
        auto it = m_where.find(m_elements[firstElement + i].digest);
        if (it == m_where.end() || it->second.empty()) continue;
        // Equal calls pair in their order: the first with the first.
        pairs.emplace_back(static_cast<uint32_t>(i), it->second.front());
        it->second.erase(it->second.begin());
    }
    // Finds the longest run of pairs whose old positions rise. For old positions 0, 3, 1, 2 it
    // keeps 0, 1, 2; the call at 3 changed its place in the paint order, so it counts as unmatched
    // in both frames.
    std::vector<size_t> tails, prev(pairs.size(), SIZE_MAX);
    for (size_t k = 0; k < pairs.size(); ++k) {
        // tails holds, for each run length, the pair that ends such a run at the lowest old
        // position. Those positions rise along tails, which the binary search relies on.
        auto pos = std::lower_bound(tails.begin(), tails.end(), pairs[k].second,
                                    [&](size_t t, uint32_t v) { return pairs[t].second < v; });
        if (pos != tails.begin()) prev[k] = *(pos - 1);
        if (pos == tails.end())
            tails.push_back(k);
        else
            *pos = k;
    }
    std::vector<uint8_t> matchedNew(n, 0), matchedOld(m_last.size(), 0);
    // Walks the run from its last pair back through prev; SIZE_MAX marks its start.
    for (size_t k = tails.empty() ? SIZE_MAX : tails.back(); k != SIZE_MAX; k = prev[k]) {
        matchedNew[pairs[k].first] = 1;
        matchedOld[pairs[k].second] = 1;
    }
    // Rounded up so that a partial square at the edge is counted: 100 pixels take (100 + 15) / 16
    // = 7 columns.
    const int cols = (w + TILE - 1) / TILE, rows = (h + TILE - 1) / TILE;
    std::vector<uint8_t> mask(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
    const auto mark = [&](const SDL_Rect& b) {
        // Without this an empty box at the corner would still mark the first square, as (0 + 0 -
        // 1) / 16 truncates to 0.
        if (empty(b)) return;
        for (int ty = b.y / TILE; ty <= (b.y + b.h - 1) / TILE; ++ty)
            std::fill_n(mask.begin() + std::ptrdiff_t{ty} * cols + b.x / TILE,
                        (b.x + b.w - 1) / TILE - b.x / TILE + 1, 1);
    };
    // Both frames' unmatched boxes are marked: a call that moved is drawn at its new place, and
    // what lay under its old place is restored.
    for (size_t i = 0; i < n; ++i)
        if (matchedNew[i] == 0) mark(m_elements[firstElement + i].box);
    for (size_t j = 0; j < m_last.size(); ++j)
        if (matchedOld[j] == 0) mark(m_last[j].box);
    // Runs of changed squares, row by row, grown down while the next row has the same run.
    rects.clear();
    std::vector<size_t> open;
    for (int ty = 0; ty <= rows; ++ty) {
        std::vector<size_t> still;
        for (int tx = 0; ty < rows && tx < cols;) {
            if (mask[static_cast<size_t>(ty) * static_cast<size_t>(cols) + static_cast<size_t>(tx)] == 0) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < cols &&
                   mask[static_cast<size_t>(ty) * static_cast<size_t>(cols) + static_cast<size_t>(end)] != 0)
                ++end;
            // The last column and row are cut at the surface's edge, so the area summed below
            // counts real pixels only.
            const SDL_Rect run{tx * TILE, ty * TILE, std::min(w, end * TILE) - tx * TILE,
                               std::min(h, (ty + 1) * TILE) - ty * TILE};
            auto above = std::find_if(open.begin(), open.end(), [&](size_t r) {
                return rects[r].x == run.x && rects[r].w == run.w && rects[r].y + rects[r].h == run.y;
            });
            if (above != open.end()) {
                rects[*above].h += run.h;
                still.push_back(*above);
            } else {
                still.push_back(rects.size());
                rects.push_back(run);
            }
            tx = end;
        }
        // Only rects that reach down to this row can be grown by the next one.
        open = std::move(still);
    }
    // A scaled or turned copy samples its picture at other points when cut: each one a
    // spot meets lies whole in one spot, which takes in every spot it then meets.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = firstElement; i < m_elements.size(); ++i) {
            const Element& e = m_elements[i];
            if (!e.whole || empty(e.box)) continue;
            bool touched = false, inOne = false;
            for (const SDL_Rect& r : rects) {
                touched = touched || meet(r, e.box);
                inOne = inOne || holds(r, e.box);
            }
            if (!touched || inOne) continue;
            absorb(rects, e.box);
            grew = true;
        }
    }
    // The rects do not overlap, so their sum is the exact area. On a 320 by 200 surface, more than
    // 38400 of the 64000 pixels makes draw() repaint everything.
    double area = 0.0;
    for (const SDL_Rect& r : rects)
        area += static_cast<double>(r.w) * r.h;
    return area <= WHOLE_BEYOND * static_cast<double>(w) * h;
}

// Replays one command under its recorded state. A null within draws it uncut; otherwise within is
// a spot in surface pixels, and drawing stays inside it.
void RetainedFrame::run(SDL_Renderer* renderer, SurfaceTriangles* triangles, const Command& c,
                        const SDL_Rect* within) {
    const State& s = c.state;
    if (c.kind == Kind::Clear) {
        SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
        if (within == nullptr) {
            SDL_RenderClear(renderer);
            return;
        }
        // The same pixels as the clear's, within the spot only.
        SDL_RenderSetViewport(renderer, nullptr);
        SDL_RenderSetClipRect(renderer, within);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer, within);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        return;
    }
    SDL_RenderSetViewport(renderer, s.viewported ? &s.viewport : nullptr);
    if (within == nullptr) {
        SDL_RenderSetClipRect(renderer, s.clipped ? &s.clip : nullptr);
    } else {
        const int vx = s.viewported ? s.viewport.x : 0, vy = s.viewported ? s.viewport.y : 0;
        // The renderer takes clips relative to the viewport: a spot at x 48 under a viewport at x
        // 8 becomes 40.
        SDL_Rect clip{within->x - vx, within->y - vy, within->w, within->h};
        if (s.clipped && SDL_IntersectRect(&clip, &s.clip, &clip) == SDL_FALSE) return;
        SDL_RenderSetClipRect(renderer, &clip);
    }
    switch (c.kind) {
    case Kind::Rect:
        SDL_SetRenderDrawBlendMode(renderer, c.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderFillRect(renderer, &c.rect);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        break;
    case Kind::Copy: {
        // The texture's blend mode is put back after the copy. Its colour and alpha stay set, as
        // each copy sets its own first.
        SDL_BlendMode before = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(c.texture, &before);
        if (before != c.blend) SDL_SetTextureBlendMode(c.texture, c.blend);
        SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(c.texture, c.color.a);
        const SDL_Rect* src = c.hasSrc ? &c.src : nullptr;
        if (c.angle == 0.0 && c.flip == SDL_FLIP_NONE)
            SDL_RenderCopyF(renderer, c.texture, src, &c.dst);
        else
            SDL_RenderCopyExF(renderer, c.texture, src, &c.dst, c.angle, nullptr, c.flip);
        if (before != c.blend) SDL_SetTextureBlendMode(c.texture, before);
        break;
    }
    case Kind::Batch:
        if (triangles != nullptr)
            triangles->draw(renderer, m_vertices.data() + c.vertex0, c.vertexCount,
                            m_indices.data() + c.index0, c.indexCount);
        else
            SDL_RenderGeometry(renderer, nullptr, m_vertices.data() + c.vertex0, c.vertexCount,
                               m_indices.data() + c.index0, c.indexCount);
        break;
    case Kind::Clear:
        break;
    }
}

// Draws a batch once for several spots. The clip stays the batch's own, and the spots are handed
// on to keep the triangles within them.
void RetainedFrame::runBatch(SDL_Renderer* renderer, SurfaceTriangles& triangles, const Command& c,
                             const std::vector<SDL_Rect>& spots) {
    const State& s = c.state;
    SDL_RenderSetViewport(renderer, s.viewported ? &s.viewport : nullptr);
    SDL_RenderSetClipRect(renderer, s.clipped ? &s.clip : nullptr);
    triangles.draw(renderer, m_vertices.data() + c.vertex0, c.vertexCount, m_indices.data() + c.index0,
                   c.indexCount, &spots);
}

// Replays the recorded frame and makes it the one to compare with next; whole skips the comparison
// but still stores the frame.
void RetainedFrame::draw(SDL_Renderer* renderer, SurfaceTriangles* triangles, bool whole) {
    // Nothing before the last call that paints every pixel shows.
    size_t first = m_commands.size();
    while (first > 0 && !m_commands[first - 1].covers)
        --first;
    // Without a covering call first ends at 0 and everything is replayed. Spots are then ruled
    // out, since nothing would repaint their pixels from scratch.
    const bool covered = first > 0;
    if (covered) --first;
    const size_t firstElement = first < m_commands.size() ? m_firstElement[first] : m_elements.size();
    std::vector<SDL_Rect> rects;
    const bool spots = covered && !whole && damage(firstElement, rects);
    const double surface = static_cast<double>(m_target->w) * m_target->h;
    m_drawnShare = 1.0;
    if (spots) {
        double area = 0.0;
        for (const SDL_Rect& r : rects)
            area += static_cast<double>(r.w) * r.h;
        m_drawnShare = surface > 0.0 ? area / surface : 0.0;
        std::vector<SDL_Rect> spotsOf;
        // Commands form the outer loop, so within each spot they run in recorded order and
        // overlaps come out as in a full draw. With no spots nothing runs and the drawn share is
        // 0.
        for (size_t i = first; i < m_commands.size() && !rects.empty(); ++i) {
            const Command& c = m_commands[i];
            if (c.kind == Kind::Batch && triangles != nullptr) {
                // Triangles are set up once for all the spots they meet.
                spotsOf.clear();
                for (const SDL_Rect& r : rects)
                    if (meet(c.box, r)) spotsOf.push_back(r);
                if (!spotsOf.empty()) runBatch(renderer, *triangles, c, spotsOf);
                continue;
            }
            for (const SDL_Rect& r : rects)
                if (meet(c.box, r)) run(renderer, triangles, c, &r);
        }
    } else {
        for (size_t i = first; i < m_commands.size(); ++i)
            run(renderer, triangles, m_commands[i], nullptr);
    }
    // Without a call that paints every pixel, what the surface shows depends on what it showed.
    m_known = covered;
    // Only elements from the covering call on are kept; hidden ones would otherwise count as
    // changes once they were gone.
    m_last.assign(m_elements.begin() + static_cast<std::ptrdiff_t>(firstElement), m_elements.end());
    m_lastW = m_target->w;
    m_lastH = m_target->h;
}

} // namespace ghost::sdl

/*
 * Draws shapes, rects and textures through an SDL renderer, either at once or by recording them in
 * a RetainedFrame that is drawn later. Shapes go through vertex, tri and submit into one growing
 * triangle batch, which flush hands on. Rects, texture copies and changes of clip, viewport or
 * target flush first, so things appear in the order they were asked for. keeping() decides between
 * recording and direct drawing. While a probe runs, the same calls also feed a digest and a list
 * of touched boxes, and with discard set nothing reaches the screen.
 */
#include "engine/sdl/Painter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/sdl/RetainedFrame.h"
#include "engine/sdl/SurfaceTriangles.h"

namespace ghost::sdl {

namespace {
constexpr float PI = 3.14159265358979f;

SDL_Color toSdl(Color c) {
    return {c.r, c.g, c.b, c.a};
}

// Copies the clip and viewport by value, so a recorded operation keeps its own even after the
// painter's change.
RetainedFrame::State stateOf(const SDL_Rect* clip, bool viewported, const int (&viewport)[4]) {
    RetainedFrame::State s;
    s.clipped = clip != nullptr;
    if (clip != nullptr) s.clip = *clip;
    s.viewported = viewported;
    s.viewport = {viewport[0], viewport[1], viewport[2], viewport[3]};
    return s;
}

} // namespace

// Radius 50 gives 30 segments. Small radii stay at 10, and from 120 pixels on the count stays at
// 72.
int segmentsFor(float radiusPixels) {
    return std::clamp(static_cast<int>(radiusPixels * 0.6f), 10, 72);
}

Painter::Painter(SDL_Renderer* renderer) : m_renderer(renderer) {
    // The painter counts on blending being the renderer's resting mode; fillRect and restoreState
    // put it back after changing it.
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
}

Painter::~Painter() = default;

void Painter::setSoftwareSurface(SDL_Surface* surface) {
    // Pending triangles belong to the old surface, so they go out before its helpers are replaced.
    // A null surface leaves shapes to SDL_RenderGeometry and turns recording off.
    flush();
    m_surfaceTriangles = surface != nullptr ? std::make_unique<SurfaceTriangles>(surface) : nullptr;
    m_frame = surface != nullptr ? std::make_unique<RetainedFrame>(surface) : nullptr;
}

void Painter::setRetained(bool on) {
    m_retained = on;
    if (m_frame) m_frame->forget();
}

// True while operations are recorded instead of drawn. That takes a software surface, retained
// mode, an open frame that has not been settled, and the screen as target; drawing into a texture
// goes straight to the renderer.
bool Painter::keeping() const {
    return m_frame && m_retained && m_inFrame && !m_settled && m_target == nullptr;
}

// Goes before direct drawing. What is drawn past the retained frame makes its idea of the screen
// stale; drawing into a texture leaves the screen as it was, so nothing is forgotten then.
void Painter::drewOnScreen() {
    if (m_frame && m_target == nullptr) m_frame->forget();
}

void Painter::beginFrame() {
    if (!m_frame) return;
    // Flushed while m_inFrame is still false, so shapes left from before the frame are drawn
    // directly and not recorded into it.
    flush();
    m_inFrame = true;
    m_settled = false;
    m_frame->begin();
}

void Painter::endFrame() {
    // Must come before the draw below, so that the last batch of shapes is part of the recorded
    // frame. After settle() keeping() is false, and this flush draws directly.
    flush();
    if (keeping()) {
        m_frame->draw(m_renderer, m_surfaceTriangles.get(), false);
        restoreState();
    }
    m_inFrame = false;
    m_settled = false;
}

double Painter::drawnShare() const {
    return m_frame ? m_frame->drawnShare() : 1.0;
}

// Draws what has been recorded so far and sends the rest of the frame straight to the renderer.
// m_settled is set last: set earlier, the flush would draw the pending shapes before the recorded
// ones they belong on top of.
void Painter::settle() {
    if (!keeping()) return;
    flush();
    m_frame->draw(m_renderer, m_surfaceTriangles.get(), true);
    restoreState();
    m_settled = true;
}

// Puts the painter's own viewport, clip and blend mode back on the renderer after the retained
// frame has drawn with the states of its operations.
void Painter::restoreState() {
    const SDL_Rect viewport{m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]};
    SDL_RenderSetViewport(m_renderer, m_viewported ? &viewport : nullptr);
    const SDL_Rect clip{m_clip[0], m_clip[1], m_clip[2], m_clip[3]};
    SDL_RenderSetClipRect(m_renderer, m_clipped ? &clip : nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
}

bool Painter::setTarget(SDL_Texture* texture) {
    flush();
    // The frame kept so far may show the texture's picture from before it is drawn anew.
    if (texture != nullptr && keeping() && m_frame->uses(texture)) settle();
    // On failure m_target keeps its old value, so keeping() still matches where drawing goes.
    if (SDL_SetRenderTarget(m_renderer, texture) != 0) return false;
    m_target = texture;
    if (texture != nullptr) RetainedFrame::changed(texture);
    return true;
}

// Flushes first, because pending shapes were placed for the old viewport. The values are copied so
// that restoreState can set them again after the caller's rect is gone.
void Painter::setViewport(const SDL_Rect* viewport) {
    flush();
    m_viewported = viewport != nullptr;
    if (viewport != nullptr) {
        m_viewport[0] = viewport->x;
        m_viewport[1] = viewport->y;
        m_viewport[2] = viewport->w;
        m_viewport[3] = viewport->h;
    }
    SDL_RenderSetViewport(m_renderer, viewport);
}

void Painter::release(SDL_Texture* texture) {
    if (texture == nullptr) return;
    // Recorded copies refer to the texture by pointer, so they have to be drawn before it is
    // destroyed.
    if (keeping() && m_frame->uses(texture)) settle();
    SDL_DestroyTexture(texture);
}

// blend and clip matter to the recording path. The direct path uses the blend mode already on the
// texture and the clip already on the renderer, so a caller must have set both.
void Painter::copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, Color tint, int blend,
                   double angle, bool flipX, const SDL_Rect* clip) {
    ++m_drawCalls;
    if (keeping()) {
        m_frame->copy(texture, src, dst, tint, static_cast<SDL_BlendMode>(blend), angle,
                      flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE, stateOf(clip, m_viewported, m_viewport));
        return;
    }
    drewOnScreen();
    // SDL keeps these on the texture between draws, so they are set for each copy; otherwise an
    // earlier tint would show through.
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, tint.a);
    if (angle == 0.0 && !flipX)
        SDL_RenderCopyF(m_renderer, texture, src, &dst);
    else
        SDL_RenderCopyExF(m_renderer, texture, src, &dst, angle, nullptr,
                          flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void Painter::beginProbe(bool discard) {
    // Shapes pending from before the probe go out now, before m_discard could drop them.
    flush();
    m_probing = true;
    m_discard = discard;
    m_probe = {};
    // A start other than 0 matters: from 0, noting zeros would leave the digest at 0, however many
    // there were.
    m_probe.digest = 0xcbf29ce484222325ull;
}

Painter::Probe Painter::endProbe() {
    // Runs while m_discard is still set, so the shapes measured by the probe are cleared without
    // being drawn. Without discard they stay in the batch as usual.
    if (m_discard) flush();
    m_probing = false;
    m_discard = false;
    return std::move(m_probe);
}

void Painter::note(uint64_t value) {
    if (!m_probing) return;
    // The digest depends on order as well as on values. The multiplication carries differences
    // upwards, and the shift below brings high bits back down.
    m_probe.digest = (m_probe.digest ^ value) * 0x100000001b3ull;
    m_probe.digest ^= m_probe.digest >> 29;
}

// Hashes the bytes apart, then notes that hash and the length as two values.
void Painter::note(std::string_view text) {
    if (!m_probing) return;
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text)
        h = (h ^ c) * 0x100000001b3ull;
    note(h);
    note(text.size());
}

void Painter::noteFloat(float v) {
    uint32_t bits = 0;
    // Takes the exact bits, so the smallest change in a coordinate counts, and 0.0 differs from
    // -0.0.
    std::memcpy(&bits, &v, sizeof bits);
    note(bits);
}

// Call it while probing; it does not check. An x range of 10.3 to 20.5 becomes 9 to 22. Callers
// pass whole for turned, mirrored, scaled, leaning and tiled copies, whose boxes are listed a
// second time.
void Painter::noteBox(float x0, float y0, float x1, float y1, bool whole) {
    // A pixel of slack: an edge on a fraction still touches the pixel it crosses.
    const ScreenRect box{std::floor(x0) - 1.0f, std::floor(y0) - 1.0f, std::ceil(x1) - std::floor(x0) + 2.0f,
                         std::ceil(y1) - std::floor(y0) + 2.0f};
    m_probe.boxes.push_back(box);
    if (whole) m_probe.whole.push_back(box);
}

void Painter::setClip(const ScreenRect* clip) {
    flush();
    m_clipped = clip != nullptr;
    if (clip == nullptr) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        return;
    }
    // Rounds outwards so partly covered pixels stay inside: x 10.4 with width 5.2 becomes 10 to
    // 16. A negative size becomes an empty clip.
    const int x0 = static_cast<int>(std::floor(clip->x)), y0 = static_cast<int>(std::floor(clip->y));
    const int x1 = static_cast<int>(std::ceil(clip->x + clip->w)),
              y1 = static_cast<int>(std::ceil(clip->y + clip->h));
    m_clip[0] = x0;
    m_clip[1] = y0;
    m_clip[2] = std::max(0, x1 - x0);
    m_clip[3] = std::max(0, y1 - y0);
    const SDL_Rect r{m_clip[0], m_clip[1], m_clip[2], m_clip[3]};
    SDL_RenderSetClipRect(m_renderer, &r);
}

void Painter::noteTexture(SDL_Texture* texture, const SDL_FRect& f, Color tint) {
    // The texture counts by its address, so digests can be compared within one run of the program.
    note(reinterpret_cast<uintptr_t>(texture));
    for (float v : {f.x, f.y, f.w, f.h})
        noteFloat(v);
    note((uint64_t{tint.r} << 24) | (uint64_t{tint.g} << 16) | (uint64_t{tint.b} << 8) | tint.a);
}

void Painter::vertex(Vec2 p, Color c) {
    if (m_probing) {
        noteFloat(p.x);
        noteFloat(p.y);
        note((uint64_t{c.r} << 24) | (uint64_t{c.g} << 16) | (uint64_t{c.b} << 8) | c.a);
        // A right edge left of the left edge marks an empty box, as submit leaves it; the first
        // vertex of a shape then sets both corners.
        if (m_shape[2] < m_shape[0]) {
            m_shape[0] = m_shape[2] = p.x;
            m_shape[1] = m_shape[3] = p.y;
        }
        m_shape[0] = std::min(m_shape[0], p.x);
        m_shape[1] = std::min(m_shape[1], p.y);
        m_shape[2] = std::max(m_shape[2], p.x);
        m_shape[3] = std::max(m_shape[3], p.y);
    }
    SDL_Vertex v{};
    v.position = {p.x, p.y};
    v.color = toSdl(c);
    m_vertices.push_back(v);
}

// a, b and c count from the current shape's first vertex, and m_batchStart makes them positions in
// the batch. The digest takes the relative numbers, so a shape's place in the batch does not
// change it.
void Painter::tri(int a, int b, int c) {
    if (m_probing)
        note((static_cast<uint64_t>(a) << 40) ^ (static_cast<uint64_t>(b) << 20) ^ static_cast<uint64_t>(c));
    m_indices.push_back(m_batchStart + a);
    m_indices.push_back(m_batchStart + b);
    m_indices.push_back(m_batchStart + c);
}

// Ends a shape without drawing it. The next shape's indices count from the new m_batchStart, so
// leaving this out would tie its triangles to the wrong vertices.
void Painter::submit() {
    if (m_probing && m_shape[2] >= m_shape[0]) {
        noteBox(m_shape[0], m_shape[1], m_shape[2], m_shape[3]);
        m_shape[2] = m_shape[0] - 1.0f;
    }
    // Shapes stay in the batch; indices are already relative to its start.
    m_batchStart = static_cast<int>(m_vertices.size());
    // Records the vertex and index totals after a shape that added triangles: two quads in a row
    // give (4, 6) and (8, 12). A submit with no new triangles adds no entry.
    if (!m_indices.empty() &&
        (m_shapeEnds.empty() || m_shapeEnds.back().second != static_cast<int>(m_indices.size())))
        m_shapeEnds.emplace_back(m_batchStart, static_cast<int>(m_indices.size()));
}

// Sends the batch to the retained frame or the renderer, or drops it when discarding, and empties
// it in all three cases. It must run before anything that is to appear on top of the pending
// shapes.
void Painter::flush() {
    if (!m_indices.empty() && !m_discard && keeping()) {
        if (m_shapeEnds.empty() || m_shapeEnds.back().second != static_cast<int>(m_indices.size()))
            m_shapeEnds.emplace_back(static_cast<int>(m_vertices.size()), static_cast<int>(m_indices.size()));
        const SDL_Rect clip{m_clip[0], m_clip[1], m_clip[2], m_clip[3]};
        m_frame->batch(m_vertices, m_indices, m_shapeEnds,
                       stateOf(m_clipped ? &clip : nullptr, m_viewported, m_viewport));
        m_triangles += m_indices.size() / 3;
        ++m_drawCalls;
    } else if (!m_indices.empty() && !m_discard) {
        drewOnScreen();
        if (m_surfaceTriangles)
            m_surfaceTriangles->draw(m_renderer, m_vertices.data(), static_cast<int>(m_vertices.size()),
                                     m_indices.data(), static_cast<int>(m_indices.size()));
        else
            SDL_RenderGeometry(m_renderer, nullptr, m_vertices.data(), static_cast<int>(m_vertices.size()),
                               m_indices.data(), static_cast<int>(m_indices.size()));
        m_triangles += m_indices.size() / 3;
        ++m_drawCalls;
    }
    m_vertices.clear();
    m_indices.clear();
    m_shapeEnds.clear();
    m_batchStart = 0;
}

void Painter::clear(Color color) {
    if (m_probing) {
        note(0xC1EA5ull ^
             (uint64_t{color.r} << 24 | uint64_t{color.g} << 16 | uint64_t{color.b} << 8 | color.a));
        // A quarter of the float range keeps the width, twice this value, finite when noteBox
        // subtracts the edges.
        const float far = std::numeric_limits<float>::max() / 4.0f;
        noteBox(-far, -far, far, far);
        if (m_discard) return;
    }
    // Pending shapes are dropped, not drawn: SDL_RenderClear covers the whole target whatever the
    // clip or viewport.
    m_vertices.clear();
    m_indices.clear();
    m_shapeEnds.clear();
    m_batchStart = 0;
    if (keeping()) {
        m_frame->clear(color);
        return;
    }
    drewOnScreen();
    SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(m_renderer);
}

void Painter::fillRect(const ScreenRect& r, Color color) {
    if (!color.visible() || r.w <= 0 || r.h <= 0) return;
    // Whole-pixel edges, rounded each on its own: rects that share an edge neither overlap
    // (a double blend) nor leave a column between them.
    const int x0 = static_cast<int>(std::lround(r.x)), x1 = static_cast<int>(std::lround(r.x + r.w));
    const int y0 = static_cast<int>(std::lround(r.y)), y1 = static_cast<int>(std::lround(r.y + r.h));
    // A sliver can round away: x 2.1 with width 0.3 runs from 2 to 2 and draws nothing.
    if (x1 <= x0 || y1 <= y0) return;
    if (m_probing) {
        note(0xF111ull);
        // Through uint32_t first, so a negative coordinate does not spread its sign bits over the
        // other half.
        note((static_cast<uint64_t>(static_cast<uint32_t>(x0)) << 32) | static_cast<uint32_t>(y0));
        note((static_cast<uint64_t>(static_cast<uint32_t>(x1)) << 32) | static_cast<uint32_t>(y1));
        note((uint64_t{color.r} << 24) | (uint64_t{color.g} << 16) | (uint64_t{color.b} << 8) | color.a);
        noteBox(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                static_cast<float>(y1));
        if (m_discard) return;
    }
    flush();
    const SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    if (keeping()) {
        const SDL_Rect clip{m_clip[0], m_clip[1], m_clip[2], m_clip[3]};
        m_frame->rect(rect, color, stateOf(m_clipped ? &clip : nullptr, m_viewported, m_viewport));
        ++m_drawCalls;
        return;
    }
    drewOnScreen();
    // At alpha 255 blending would give the same pixels, so it is switched off for this fill and
    // restored below.
    SDL_SetRenderDrawBlendMode(m_renderer, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRect(m_renderer, &rect);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    ++m_drawCalls;
}

namespace {

/// dst snapped to the texture's own size when within a few percent of it: the software
/// renderer's scaled blend is several times slower, and the difference does not show.
SDL_FRect fitted(SDL_Texture* texture, const ScreenRect& dst) {
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    // Both sides must be within 7 percent. A 100 x 50 texture for a 104 x 52 rect at x 10 is drawn
    // at its own size, centred, from x 12.
    if (std::abs(dst.w - static_cast<float>(tw)) < dst.w * 0.07f &&
        std::abs(dst.h - static_cast<float>(th)) < dst.h * 0.07f)
        return {std::round(dst.x + (dst.w - static_cast<float>(tw)) * 0.5f),
                std::round(dst.y + (dst.h - static_cast<float>(th)) * 0.5f), static_cast<float>(tw),
                static_cast<float>(th)};
    return {dst.x, dst.y, dst.w, dst.h};
}

} // namespace

void Painter::blit(SDL_Texture* texture, const ScreenRect& dst, Color tint, float angleDegrees, bool flipX) {
    if (texture == nullptr || !tint.visible() || dst.w <= 0 || dst.h <= 0) return;
    const SDL_FRect f = fitted(texture, dst);
    if (m_probing) {
        noteTexture(texture, f, tint);
        noteFloat(angleDegrees);
        note(flipX ? 1u : 0u);
        // A turned copy stays inside the circle through the corners of its rect.
        const float reach = std::abs(angleDegrees) < 0.01f ? 0.0f : std::hypot(f.w, f.h) * 0.5f;
        // SDL turns a copy about the middle of its rect, so the box is built around that point. A
        // 30 x 40 copy reaches 25 pixels from it; the box takes the larger of reach and side, here
        // 30 across and 40 down.
        const float cx = f.x + f.w * 0.5f, cy = f.y + f.h * 0.5f;
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        const bool scaled = static_cast<int>(f.w) != tw || static_cast<int>(f.h) != th ||
                            f.w != std::floor(f.w) || f.h != std::floor(f.h);
        if (reach > 0.0f || flipX)
            noteBox(cx - std::max(reach, f.w), cy - std::max(reach, f.h), cx + std::max(reach, f.w),
                    cy + std::max(reach, f.h), true);
        else
            noteBox(f.x, f.y, f.x + f.w, f.y + f.h, scaled);
        if (m_discard) return;
    }
    flush();
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(texture, &blend);
    const SDL_Rect clip{m_clip[0], m_clip[1], m_clip[2], m_clip[3]};
    // Angles under a hundredth of a degree are passed as 0, which lets copy take the plain path.
    copy(texture, nullptr, f, tint, blend, std::abs(angleDegrees) < 0.01f ? 0.0 : angleDegrees, flipX,
         m_clipped ? &clip : nullptr);
}

// Leans the picture by cutting it into level strips and shifting them sideways, without turning
// it. At 7 degrees a 100 pixel high picture slides about 12.3 pixels in all, so it gets 13 strips.
// With fewer than two strips the lean would not show, and blit draws it.
void Painter::blitLeaning(SDL_Texture* texture, const ScreenRect& dst, Color tint, float leanDegrees) {
    if (texture == nullptr || !tint.visible() || dst.w <= 0 || dst.h <= 0) return;
    const float slope = std::tan(std::clamp(leanDegrees, -30.0f, 30.0f) * PI / 180.0f);
    const SDL_FRect f = fitted(texture, dst);
    // Rows slide by one pixel from one strip to the next, as a turned copy's edge steps.
    const int strips = std::clamp(static_cast<int>(std::ceil(std::abs(slope) * f.h)), 0, 128);
    if (strips < 2) {
        blit(texture, dst, tint);
        return;
    }
    if (m_probing) {
        noteTexture(texture, f, tint);
        noteFloat(leanDegrees);
        // The middle row stays put, so an edge moves by half the total slide, plus a pixel for
        // rounding.
        const float slide = std::abs(slope) * f.h * 0.5f + 1.0f;
        noteBox(f.x - slide, f.y, f.x + f.w + slide, f.y + f.h, true);
        if (m_discard) return;
    }
    flush();
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(texture, &blend);
    const SDL_Rect clip{m_clip[0], m_clip[1], m_clip[2], m_clip[3]};
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const float mid = f.y + f.h * 0.5f;
    for (int k = 0; k < strips; ++k) {
        const float a = static_cast<float>(k) / static_cast<float>(strips);
        const float b = static_cast<float>(k + 1) / static_cast<float>(strips);
        // Source and target rows come from the same shares a and b, and one strip's b is the next
        // one's a, so neighbouring strips meet without overlap.
        const int sy0 = static_cast<int>(std::lround(a * static_cast<float>(th)));
        const int sy1 = static_cast<int>(std::lround(b * static_cast<float>(th)));
        const float y0 = std::round(f.y + a * f.h), y1 = std::round(f.y + b * f.h);
        if (sy1 <= sy0 || y1 <= y0) continue;
        // Clockwise, as a turn would be: rows above the middle go right, rows below go left.
        const float dx = std::round(-((y0 + y1) * 0.5f - mid) * slope);
        const SDL_Rect src{0, sy0, tw, sy1 - sy0};
        const SDL_FRect out{std::round(f.x) + dx, y0, f.w, y1 - y0};
        copy(texture, &src, out, tint, blend, 0.0, false, m_clipped ? &clip : nullptr);
    }
}

void Painter::tile(SDL_Texture* texture, const ScreenRect& r, Vec2 origin, Vec2 tileSize, Color tint,
                   bool opaque) {
    // Tiles under one pixel are refused; the loops below step by the rounded size, which is
    // therefore at least 1.
    if (texture == nullptr || tileSize.x < 1.0f || tileSize.y < 1.0f || r.w <= 0 || r.h <= 0) return;
    if (m_probing) {
        noteTexture(texture, {origin.x, origin.y, tileSize.x, tileSize.y}, tint);
        for (float v : {r.x, r.y, r.w, r.h})
            noteFloat(v);
        note(opaque ? 1u : 0u);
        noteBox(r.x, r.y, r.x + r.w, r.y + r.h, true);
        if (m_discard) return;
    }
    flush();
    // Tiles are laid past the edges of r and cut off by this clip, whose edges round as in
    // fillRect.
    SDL_Rect clip{static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                  static_cast<int>(std::lround(r.x + r.w)) - static_cast<int>(std::lround(r.x)),
                  static_cast<int>(std::lround(r.y + r.h)) - static_cast<int>(std::lround(r.y))};
    const SDL_Rect outer{m_clip[0], m_clip[1], m_clip[2], m_clip[3]};
    // Within the clip already set, if any; nothing shows when they do not meet.
    if (m_clipped && SDL_IntersectRect(&clip, &outer, &clip) == SDL_FALSE) return;
    const bool keep = keeping();
    // Recorded copies carry clip and blend mode with them; direct drawing needs them set on the
    // renderer and the texture.
    if (!keep) {
        SDL_RenderSetClipRect(m_renderer, &clip);
        SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }
    // Finds the last tile edge at or before the left of r. With origin 100, r.x 10 and tiles of
    // 32, 90 / 32 rounds up to 3, so tiling starts at 100 - 96 = 4.
    float x0 = origin.x - std::ceil((origin.x - r.x) / tileSize.x) * tileSize.x;
    float y0 = origin.y - std::ceil((origin.y - r.y) / tileSize.y) * tileSize.y;
    // Whole pixels per tile keep the seams closed.
    float tw = std::round(tileSize.x), th = std::round(tileSize.y);
    for (float y = std::round(y0); y < r.y + r.h; y += th)
        for (float x = std::round(x0); x < r.x + r.w; x += tw) {
            SDL_FRect f{x, y, tw, th};
            copy(texture, nullptr, f, tint, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND, 0.0, false,
                 &clip);
        }
    if (keep) return;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(m_renderer, m_clipped ? &outer : nullptr);
}

// Two triangles share the corners, and the colour blends between the vertices from top to bottom.
void Painter::fillGradientRect(const ScreenRect& r, Color top, Color bottom) {
    vertex({r.x, r.y}, top);
    vertex({r.x + r.w, r.y}, top);
    vertex({r.x + r.w, r.y + r.h}, bottom);
    vertex({r.x, r.y + r.h}, bottom);
    tri(0, 1, 2);
    tri(0, 2, 3);
    submit();
}

namespace {
// Goes clockwise on screen from the top of the upper right corner. The straight sides are the gaps
// between one arc's last point and the next arc's first. When the radius is half a side those
// points coincide, and polyline skips the empty segment.
std::vector<Vec2> roundedOutline(const ScreenRect& r, float radius) {
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    std::vector<Vec2> pts;
    if (radius < 0.5f) return {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    int seg = std::max(3, segmentsFor(radius) / 4);
    const Vec2 centres[4] = {{r.x + r.w - radius, r.y + radius},
                             {r.x + r.w - radius, r.y + r.h - radius},
                             {r.x + radius, r.y + r.h - radius},
                             {r.x + radius, r.y + radius}};
    for (int c = 0; c < 4; ++c) {
        float start = -PI * 0.5f + static_cast<float>(c) * PI * 0.5f;
        for (int i = 0; i <= seg; ++i) {
            float a = start + PI * 0.5f * static_cast<float>(i) / static_cast<float>(seg);
            pts.push_back({centres[c].x + std::cos(a) * radius, centres[c].y + std::sin(a) * radius});
        }
    }
    return pts;
}
} // namespace

void Painter::fillRoundedRect(const ScreenRect& r, float radius, Color color) {
    if (!color.visible() || r.w <= 0 || r.h <= 0) return;
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    if (radius < 0.5f) {
        fillRect(r, color);
        return;
    }
    // The straight middle through the rect path (far cheaper per pixel than triangles), only
    // the corners as fans. The pieces meet on whole pixels, so none is blended twice.
    const float x0 = std::round(r.x + radius), x1 = std::round(r.x + r.w - radius);
    const float y0 = std::round(r.y + radius), y1 = std::round(r.y + r.h - radius);
    fillRect({x0, r.y, x1 - x0, r.h}, color);
    fillRect({r.x, y0, x0 - r.x, y1 - y0}, color);
    fillRect({x1, y0, r.x + r.w - x1, y1 - y0}, color);
    const int seg = std::max(3, segmentsFor(radius) / 4);
    // Clockwise from the upper right, matching the start angles below; another order would turn
    // the fans away from their corners.
    const Vec2 centres[4] = {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int c = 0; c < 4; ++c) {
        const float start = -PI * 0.5f + static_cast<float>(c) * PI * 0.5f;
        // Vertex 0 is the centre and 1 to seg + 1 lie on the arc, so seg triangles fill the
        // quarter.
        vertex(centres[c], color);
        for (int i = 0; i <= seg; ++i) {
            const float a = start + PI * 0.5f * static_cast<float>(i) / static_cast<float>(seg);
            vertex({centres[c].x + std::cos(a) * radius, centres[c].y + std::sin(a) * radius}, color);
        }
        for (int i = 1; i <= seg; ++i)
            tri(0, i, i + 1);
        submit();
    }
}

// The stroke runs along the edge of r, half its width inside and half outside.
void Painter::strokeRoundedRect(const ScreenRect& r, float radius, float width, Color color) {
    if (!color.visible() || width <= 0) return;
    polyline(roundedOutline(r, radius), width, color, true);
}

void Painter::fillCircle(Vec2 centre, float radius, Color color) {
    fillEllipse(centre, radius, radius, color);
}

void Painter::fillEllipse(Vec2 centre, float rx, float ry, Color color, float rotationRad) {
    if (!color.visible() || rx <= 0 || ry <= 0) return;
    // The larger radius sets the segment count, so a long flat ellipse stays smooth at its wide
    // side.
    int seg = segmentsFor(std::max(rx, ry));
    float cr = std::cos(rotationRad), sr = std::sin(rotationRad);
    std::vector<Vec2> pts;
    pts.reserve(static_cast<size_t>(seg));
    for (int i = 0; i < seg; ++i) {
        float a = 2.0f * PI * static_cast<float>(i) / static_cast<float>(seg);
        float x = std::cos(a) * rx, y = std::sin(a) * ry;
        pts.push_back({centre.x + x * cr - y * sr, centre.y + x * sr + y * cr});
    }
    fillConvex(pts, color);
}

void Painter::ring(Vec2 centre, float radius, float width, Color color) {
    if (!color.visible() || radius <= 0 || width <= 0) return;
    int seg = segmentsFor(radius);
    float inner = std::max(0.0f, radius - width * 0.5f), outer = radius + width * 0.5f;
    // Inner points get even indices and outer ones odd. The last pair repeats the place of the
    // first, which closes the ring without wrapping indices. Radius 10 and width 4 cover 8 to 12.
    for (int i = 0; i <= seg; ++i) {
        float a = 2.0f * PI * static_cast<float>(i) / static_cast<float>(seg);
        vertex({centre.x + std::cos(a) * inner, centre.y + std::sin(a) * inner}, color);
        vertex({centre.x + std::cos(a) * outer, centre.y + std::sin(a) * outer}, color);
    }
    for (int i = 0; i < seg; ++i) {
        int k = i * 2;
        tri(k, k + 1, k + 3);
        tri(k, k + 3, k + 2);
    }
    submit();
}

void Painter::fillSector(Vec2 centre, float radius, float startRad, float endRad, Color centreColor,
                         Color edgeColor) {
    if (radius <= 0 || endRad <= startRad) return;
    float span = endRad - startRad;
    // Takes the sector's share of a full circle's segments: a quarter at radius 50 gives 7.5, cut
    // to 7, plus 1 makes 8.
    int seg = std::max(2, static_cast<int>(static_cast<float>(segmentsFor(radius)) * span / (2.0f * PI)) + 1);
    vertex(centre, centreColor);
    for (int i = 0; i <= seg; ++i) {
        float a = startRad + span * static_cast<float>(i) / static_cast<float>(seg);
        vertex({centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius}, edgeColor);
    }
    for (int i = 1; i <= seg; ++i)
        tri(0, i, i + 1);
    submit();
}

void Painter::fillConvex(const std::vector<Vec2>& corners, Color color) {
    if (corners.size() < 3 || !color.visible()) return;
    for (auto p : corners)
        vertex(p, color);
    // Fans out from the first corner, so n corners make n - 2 triangles.
    for (int i = 1; i + 1 < static_cast<int>(corners.size()); ++i)
        tri(0, i, i + 1);
    submit();
}

// The centre is a vertex of its own, so the colour can run from it to the outline. closed adds the
// triangle between the last and first outline points; without it that side stays open.
void Painter::fillFan(Vec2 centre, const std::vector<Vec2>& outline, Color centreColor, Color edgeColor,
                      bool closed) {
    if (outline.size() < 2) return;
    vertex(centre, centreColor);
    for (auto p : outline)
        vertex(p, edgeColor);
    int n = static_cast<int>(outline.size());
    for (int i = 1; i < n; ++i)
        tri(0, i, i + 1);
    if (closed) tri(0, n, 1);
    submit();
}

void Painter::line(Vec2 a, Vec2 b, float width, Color color) {
    polyline({a, b}, width, color, false);
}

void Painter::polyline(const std::vector<Vec2>& points, float width, Color color, bool closed) {
    if (points.size() < 2 || !color.visible() || width <= 0) return;
    float half = width * 0.5f;
    size_t n = points.size();
    size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        Vec2 a = points[i], b = points[(i + 1) % n];
        Vec2 d = b - a;
        float len = d.length();
        // Repeated points give no direction, and dividing by their distance would spoil the
        // vertices.
        if (len < 1e-4f) continue;
        // The segment's normal, scaled to half the width, so adding and subtracting it gives the
        // two long edges.
        Vec2 nrm{-d.y / len * half, d.x / len * half};
        // The segments' quads form one shape, so indices count on from the vertices already added:
        // 0, 4, 8 and so on.
        int base = static_cast<int>(m_vertices.size()) - m_batchStart;
        vertex(a + nrm, color);
        vertex(b + nrm, color);
        vertex(b - nrm, color);
        vertex(a - nrm, color);
        tri(base, base + 1, base + 2);
        tri(base, base + 2, base + 3);
    }
    // Ends the quads as one shape before fillCircle starts its own. The joints need alpha 255
    // because a translucent circle would blend again over the quads. The two ends of an open path
    // get no circle and stay square.
    submit();
    // Round joints keep thick paths from showing notches at their corners.
    if (width >= 3.0f && color.a == 255)
        for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i)
            fillCircle(points[i], half, color);
}

} // namespace ghost::sdl

/*
 * Turns SVG text into SDL surfaces. Loading parses the file once, to prove it valid and learn its
 * proportions, then keeps only the text. Each render parses that text afresh, so renders share no
 * document, and lets cairo draw straight into the new surface's memory. The pixels are then
 * converted in place from cairo's premultiplied alpha to straight alpha through a table shared by
 * all renders.
 */
#include "engine/sdl/SvgArt.h"

#include <SDL.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <sstream>

#include "engine/Log.h"

namespace ghost::sdl {

namespace {

/// A parsed document; freed with its handle.
struct Handle {
    RsvgHandle* handle = nullptr;
    ~Handle() {
        if (handle != nullptr) g_object_unref(handle);
    }
};

bool parse(Handle& out, const std::string& data, std::string* error) {
    // The library allocates the error, so its message is copied out before it is freed. Callers
    // that don't want the text pass null.
    GError* err = nullptr;
    out.handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data.data()), data.size(), &err);
    if (out.handle == nullptr) {
        if (error != nullptr) *error = err != nullptr ? err->message : "not an SVG drawing";
        if (err != nullptr) g_error_free(err);
        return false;
    }
    return true;
}

/// straight[a][c]: a colour channel c premultiplied by alpha a, back to straight alpha,
/// rounded; a table, as a division per channel made a large drawing slow.
const std::array<std::array<uint8_t, 256>, 256>& straightAlpha() {
    // Built on first use; C++ makes this initialisation thread-safe, which matters as renders may
    // run at the same time.
    static const auto table = [] {
        std::array<std::array<uint8_t, 256>, 256> t{};
        // Alpha 0 is left out, as it would divide by zero; its row stays 0. For a = 128, c = 64
        // gives (16320 + 64) / 128 = 128. A c above a would pass 255, hence the cap.
        for (uint32_t a = 1; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c)
                t[a][c] = static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
        return t;
    }();
    return table;
}

} // namespace

SvgArt::SvgArt(std::string name, std::string data, float aspect)
    : m_name(std::move(name)), m_data(std::move(data)), m_aspect(aspect) {}

std::optional<SvgArt> SvgArt::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::error("art: cannot read " + file.string() + "; drawing shapes instead");
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string data = text.str();
    Handle h;
    std::string error;
    if (!parse(h, data, &error)) {
        Log::error("art: cannot parse " + file.string() + " (" + error + "); drawing shapes instead");
        return std::nullopt;
    }
    gdouble w = 0.0, hgt = 0.0;
    float aspect = 1.0f;
    if (rsvg_handle_get_intrinsic_size_in_pixels(h.handle, &w, &hgt) && w > 0.0 && hgt > 0.0)
        aspect = static_cast<float>(w / hgt);
    return SvgArt(file.stem().string(), std::move(data), aspect);
}

SDL_Surface* SvgArt::render(int w, int h, const std::string& css, bool mirrored) const {
    w = std::clamp(w, 1, 8192);
    h = std::clamp(h, 1, 8192);
    Handle doc;
    if (!parse(doc, m_data, nullptr)) return nullptr;
    // A refused style sheet is not fatal: the drawing is still rendered, without it.
    if (!css.empty() && !rsvg_handle_set_stylesheet(doc.handle, reinterpret_cast<const guint8*>(css.data()),
                                                    css.size(), nullptr))
        Log::warning("art: style for " + m_name + " refused");
    // This format and cairo's ARGB32 both hold a pixel as one native 32-bit word with alpha on
    // top, so cairo can draw here without a copy.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return nullptr;
    SDL_FillRect(surface, nullptr, 0);
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(surface->pixels), CAIRO_FORMAT_ARGB32, w, h, surface->pitch);
    cairo_t* cr = cairo_create(target);
    // Every drawing is stretched to its box: the game picks the box's shape.
    gdouble iw = 0.0, ih = 0.0;
    // A 100 x 50 drawing in a 200 x 200 box is scaled by 2 and 4. The viewport stays in the
    // drawing's own units; with no size of its own, it is the box in pixels, unscaled.
    if (rsvg_handle_get_intrinsic_size_in_pixels(doc.handle, &iw, &ih) && iw > 0.0 && ih > 0.0)
        cairo_scale(cr, w / iw, h / ih);
    else {
        iw = w;
        ih = h;
    }
    RsvgRectangle viewport{0.0, 0.0, iw, ih};
    gboolean ok = rsvg_handle_render_document(doc.handle, cr, &viewport, nullptr);
    // Cairo only borrows the pixels: it must be flushed before they are read below, and gone
    // before the surface can be freed.
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    if (!ok) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    // Cairo keeps colours premultiplied by alpha; SDL blends straight alpha.
    const auto& straight = straightAlpha();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                static_cast<ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            // Fully clear and fully opaque pixels are the same in both forms.
            if (a == 0 || a == 255) continue;
            const auto& un = straight[a];
            // Alpha stays as it is: 0x80400000 becomes 0x80800000.
            row[x] = (a << 24) | (uint32_t{un[(p >> 16) & 0xFF]} << 16) |
                     (uint32_t{un[(p >> 8) & 0xFF]} << 8) | un[p & 0xFF];
        }
        // librsvg refuses a mirroring transform, so the rows are turned round here.
        if (mirrored) std::reverse(row, row + w);
    }
    // The caller owns the surface and must free it.
    return surface;
}

} // namespace ghost::sdl

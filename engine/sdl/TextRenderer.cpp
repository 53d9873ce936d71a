/*
 * Wraps UTF-8 text into lines that fit a box and draws them from cached textures, or as outlined
 * boxes when no font could be opened. A draw first gets a layout, which wraps the text and shrinks
 * the pixel size until it fits, then takes one texture per line and hands it to the painter.
 * Measuring and rendering share a single open face whose size is switched on demand, so the face
 * is reached through font(). Layouts, line textures and line heights live in separate maps; the
 * first two are emptied whole at their limit, which ends references into them.
 */
#include "engine/sdl/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/Log.h"
#include "engine/sdl/Painter.h"

namespace ghost::sdl {

namespace {

constexpr const char* SYSTEM_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr size_t MAX_CACHED_LINES = 1024;
constexpr size_t MAX_CACHED_LAYOUTS = 512;
constexpr int MIN_PIXEL_SIZE = 10;

/// Decodes the code point starting at text[i] and advances i; malformed bytes count as one
/// replacement character each, so broken text still lays out.
uint32_t nextCodePoint(const std::string& text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    // The lead byte tells how many bytes follow: 0xE4 >> 4 is 0xE, so 2. A stray continuation byte
    // such as 0x80 matches no pattern and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // A sequence cut off by the end of the text counts as malformed too, which keeps the loop
    // below from reading past the last byte. Callers pass i < text.size().
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte. For E4 BD A0 it leaves 4, then the two
    // following bytes make 0x13D and 0x4F60.
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + static_cast<size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so a valid character starting at the offending byte
            // is still decoded.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

bool isWide(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x2FFFF);
}

/// Closing punctuation of Chinese text stays with the character before it: a line never
/// starts with a comma or a full stop.
bool isClosingPunctuation(uint32_t cp) {
    switch (cp) {
    case 0x3001:
    case 0x3002:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF01:
    case 0xFF1F:
    case 0xFF09:
    case 0x300B:
    case 0x300D:
    case 0x300F:
    case 0x3011:
        return true;
    default:
        return false;
    }
}

std::string rtrimSpaces(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

/// Break units of one paragraph: a word with its trailing spaces, or one wide character
/// with any closing punctuation and spaces after it.
std::vector<std::string> breakUnits(const std::string& para) {
    std::vector<std::string> units;
    std::string cur;
    bool curWide = false;
    size_t i = 0;
    while (i < para.size()) {
        size_t start = i;
        uint32_t cp = nextCodePoint(para, i);
        std::string ch = para.substr(start, i - start);
        bool wide = isWide(cp);
        if (cp == ' ') {
            // Spaces stay on the unit before them: joined units give the paragraph back, and
            // wrapText can trim them at a line's end.
            cur += ch;
            continue;
        }
        bool curEndsInSpace = !cur.empty() && cur.back() == ' ';
        if (wide && isClosingPunctuation(cp) && !cur.empty() && !curEndsInSpace) {
            cur += ch;
            continue;
        }
        // A unit ends before a wide character, after one, or after spaces: "ab 中，文" gives "ab ",
        // "中，" and "文".
        if (!cur.empty() && (wide || curWide || curEndsInSpace)) {
            units.push_back(cur);
            cur.clear();
        }
        cur += ch;
        curWide = wide;
    }
    if (!cur.empty()) units.push_back(cur);
    return units;
}

float boxWidth(uint32_t cp, int px) {
    const auto size = static_cast<float>(px);
    // Widths for the mode without a font; at 20 px a space takes 6, a wide character 18 and any
    // other 11.
    return cp == ' ' ? size * 0.3f : isWide(cp) ? size * 0.9f : size * 0.55f;
}

} // namespace

std::filesystem::path resolveFontPath(const std::optional<std::filesystem::path>& explicitPath) {
    // An empty path or an empty variable counts as not set. Whether the file exists is not checked
    // here; the TextRenderer constructor finds out when it opens it.
    if (explicitPath && !explicitPath->empty()) return *explicitPath;
    if (const char* env = std::getenv("GHOST_FONT"); env != nullptr && *env != '\0') return env;
    return SYSTEM_FONT;
}

// Greedy filling: a unit joins the line while the result still fits. With 20 px per character and
// a width of 100, "ab cd ef" gives "ab cd" (exactly 100) and "ef". Empty text gives one empty
// line, and a final line feed adds one.
std::vector<std::string> wrapText(const std::string& text, float width,
                                  const std::function<float(const std::string&)>& measure) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (true) {
        size_t nl = text.find('\n', pos);
        std::string para = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        std::string line;
        for (const auto& unit : breakUnits(para)) {
            std::string candidate = line + unit;
            // Trailing spaces are not measured, so a space at the edge does not force a break. A
            // unit wider than the whole line is kept uncut on a line of its own; without the empty
            // test a blank line would come before it.
            if (!line.empty() && measure(rtrimSpaces(candidate)) > width) {
                lines.push_back(rtrimSpaces(line));
                line = unit;
            } else {
                line = candidate;
            }
        }
        lines.push_back(rtrimSpaces(line));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}

TextRenderer::TextRenderer(SDL_Renderer* renderer, const std::filesystem::path& fontFile)
    : m_renderer(renderer), m_file(fontFile) {
    // TTF_Init counts its callers, so every renderer pairs its own init with a quit.
    if (TTF_Init() != 0) {
        Log::error(std::string("text: the font library did not start (") + TTF_GetError() +
                   "); drawing boxes");
        // m_ok stays false, which sends drawing to the boxes and keeps the destructor from
        // quitting a library that did not start.
        return;
    }
    TTF_Font* probe = TTF_OpenFontIndex(m_file.string().c_str(), 24, 0);
    if (probe == nullptr) {
        Log::error("text: cannot open the font " + m_file.string() +
                   " (set GHOST_FONT or --font to a TrueType file); drawing boxes instead of text");
        // The init succeeded, so it is undone here; the destructor quits only when m_ok is set.
        TTF_Quit();
        return;
    }
    TTF_SetFontHinting(probe, TTF_HINTING_LIGHT);
    m_font = probe;
    // Must match the size the face was opened with, since font() resizes only on a difference.
    m_fontSize = 24;
    m_ok = true;
}

TextRenderer::~TextRenderer() {
    // Textures belong to the SDL renderer, so this object has to go before the renderer does.
    for (auto& [key, l] : m_lines)
        SDL_DestroyTexture(l.texture);
    // The face is closed while the library is still running, hence before TTF_Quit.
    if (m_font != nullptr) TTF_CloseFont(m_font);
    if (m_ok) TTF_Quit();
}

// The returned face is shared: it keeps this size only until a call with another one. Null means
// no font or a failed resize, and after a failure m_fontSize is unchanged, so the next call tries
// again.
TTF_Font* TextRenderer::font(int pixelSize) {
    if (!m_ok) return nullptr;
    // One face at every size: a face opened anew analyses all of its glyphs for hinting
    // first, which at a new window size made laying out each new text size slow.
    if (pixelSize != m_fontSize) {
        if (TTF_SetFontSize(m_font, pixelSize) != 0) return nullptr;
        m_fontSize = pixelSize;
    }
    return m_font;
}

float TextRenderer::lineHeight(int pixelSize) {
    // A remembered height also spares the shared face a change of size.
    if (auto it = m_lineSkips.find(pixelSize); it != m_lineSkips.end()) return it->second;
    const float skip = [&] {
        if (TTF_Font* f = font(pixelSize)) return static_cast<float>(TTF_FontLineSkip(f));
        return static_cast<float>(pixelSize) * 1.2f;
    }();
    m_lineSkips.emplace(pixelSize, skip);
    return skip;
}

Vec2 TextRenderer::measure(const std::string& text, int pixelSize) {
    if (TTF_Font* f = font(pixelSize)) {
        int w = 0, h = 0;
        // Empty text has no width but still the height of a line.
        if (text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return {0.0f, lineHeight(pixelSize)};
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    float w = 0.0f;
    for (size_t i = 0; i < text.size();)
        w += boxWidth(nextCodePoint(text, i), pixelSize);
    return {w, static_cast<float>(pixelSize) * 1.2f};
}

const TextRenderer::Line& TextRenderer::line(Painter& painter, const std::string& text, int pixelSize,
                                             Color color) {
    // Packs the colour into one number for the key: 255, 128, 0 with alpha 255 becomes 0xFF8000FF.
    uint32_t rgba =
        (uint32_t{color.r} << 24) | (uint32_t{color.g} << 16) | (uint32_t{color.b} << 8) | color.a;
    auto key = std::make_tuple(text, pixelSize, rgba);
    if (auto it = m_lines.find(key); it != m_lines.end()) return it->second;
    // Emptying the cache ends every reference handed out before, so a caller uses its Line before
    // asking for another.
    if (m_lines.size() >= MAX_CACHED_LINES) {
        for (auto& [k, l] : m_lines)
            painter.release(l.texture);
        m_lines.clear();
    }
    Line out;
    if (TTF_Font* f = font(pixelSize); f != nullptr && !text.empty()) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{color.r, color.g, color.b, 255});
        if (s != nullptr) {
            out.texture = SDL_CreateTextureFromSurface(m_renderer, s);
            out.w = s->w;
            out.h = s->h;
            SDL_FreeSurface(s);
            if (out.texture != nullptr) {
                SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureAlphaMod(out.texture, color.a);
            }
        }
    }
    // An empty or failed line is stored as well, with a null texture; it is not rendered again on
    // each frame, and drawLine skips it.
    return m_lines.emplace(key, out).first->second;
}

const TextRenderer::Layout& TextRenderer::layout(const std::string& text, const ScreenRect& box,
                                                 float pixelSize) {
    // Sizes are keyed in quarter pixels and box sides in whole ones, so tiny differences share an
    // entry: 20.0 and 20.1 both give 80.
    auto key = std::make_tuple(text, static_cast<int>(std::lround(pixelSize * 4.0f)), static_cast<int>(box.w),
                               static_cast<int>(box.h));
    if (auto it = m_layouts.find(key); it != m_layouts.end()) return it->second;
    if (m_layouts.size() >= MAX_CACHED_LAYOUTS) m_layouts.clear();
    Layout out;
    int px = std::max(MIN_PIXEL_SIZE, static_cast<int>(std::lround(pixelSize)));
    while (true) {
        auto measureAt = [this, px](const std::string& s) { return measure(s, px).x; };
        // A box side of zero or less means no limit in that direction; line feeds still break.
        out.lines = box.w > 0 ? wrapText(text, box.w, measureAt) : wrapText(text, 1e9f, measureAt);
        out.pixelSize = px;
        float height = lineHeight(px) * static_cast<float>(out.lines.size());
        float widest = 0.0f;
        for (const auto& l : out.lines)
            widest = std::max(widest, measureAt(l));
        // The width is checked as well because wrapText leaves an overlong unit uncut; only a
        // smaller size can make that fit.
        bool fits = (box.h <= 0 || height <= box.h) && (box.w <= 0 || widest <= box.w);
        if (fits || px <= MIN_PIXEL_SIZE) break;
        // Rounding down makes the size fall at each pass, so the loop ends: 28, 25, 22, 19, 17,
        // 15, 13, 11, 10. At the minimum the layout is taken even if it overflows.
        px = std::max(MIN_PIXEL_SIZE, static_cast<int>(static_cast<float>(px) * 0.9f));
    }
    return m_layouts.emplace(key, std::move(out)).first->second;
}

void TextRenderer::drawBoxes(Painter& painter, const std::string& text, float x, float y, int px,
                             Color color) {
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = nextCodePoint(text, i);
        float w = boxWidth(cp, px);
        if (cp != ' ')
            painter.strokeRoundedRect(
                {x + w * 0.1f, y + static_cast<float>(px) * 0.2f, w * 0.8f, static_cast<float>(px) * 0.8f},
                0.0f, std::max(1.0f, static_cast<float>(px) / 14.0f), color);
        x += w;
    }
}

void TextRenderer::drawLine(Painter& painter, const std::string& text, float x, float y, int px,
                            Color color) {
    if (!m_ok) {
        drawBoxes(painter, text, x, y, px, color);
        return;
    }
    const Line& l = line(painter, text, px, color);
    // Blank lines end here; they only take up height in draw().
    if (l.texture == nullptr) return;
    // Whole coordinates keep the glyph texture from being placed between pixels.
    painter.blit(l.texture, {std::round(x), std::round(y), static_cast<float>(l.w), static_cast<float>(l.h)},
                 Color::white().withAlpha(color.a));
}

void TextRenderer::draw(Painter& painter, const std::string& text, const ScreenRect& box, float pixelSize,
                        Color color, TextAlign align) {
    if (text.empty() || !color.visible()) return;
    // This reference outlives the line() calls below because they empty only m_lines, not
    // m_layouts.
    const Layout& l = layout(text, box, pixelSize);
    float lh = lineHeight(l.pixelSize);
    // Two lines of 30 in a box 100 high start 20 below its top; text too tall for the box sticks
    // out equally above and below.
    float y = box.y + (box.h - lh * static_cast<float>(l.lines.size())) * 0.5f;
    for (const auto& s : l.lines) {
        // Rendering here fills the cache, so drawLine finds the same texture, and alignment uses
        // its real width.
        float w =
            m_ok ? static_cast<float>(line(painter, s, l.pixelSize, color).w) : measure(s, l.pixelSize).x;
        float x = align == TextAlign::Left    ? box.x
                  : align == TextAlign::Right ? box.x + box.w - w
                                              : box.x + (box.w - w) * 0.5f;
        drawLine(painter, s, x, y, l.pixelSize, color);
        y += lh;
    }
}

void TextRenderer::drawCentered(Painter& painter, const std::string& text, Vec2 centre, float pixelSize,
                                Color color) {
    // A box around the point lets draw() do the centring: size 20 at (100, 50) gives x from -1900
    // to 2100 and y from 30 to 70. Text beyond that is wrapped or shrunk like any other.
    draw(painter, text, {centre.x - 2000.0f, centre.y - pixelSize, 4000.0f, pixelSize * 2.0f}, pixelSize,
         color, TextAlign::Center);
}

} // namespace ghost::sdl

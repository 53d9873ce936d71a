#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Color.h"
#include "engine/ui/UiRect.h"

struct SDL_Renderer;
struct SDL_Texture;
// The font library's own type name, declared here so the library stays out of this header.
typedef struct _TTF_Font TTF_Font; // NOLINT(bugprone-reserved-identifier,modernize-use-using)

namespace ghost::sdl {

class Painter;

/// Where the face for Latin and Chinese text is looked for: the explicit path (the --font
/// flag), else the GHOST_FONT environment setting, else the system's installed face.
std::filesystem::path resolveFontPath(const std::optional<std::filesystem::path>& explicitPath);

/// Splits text into lines that fit width: at line feeds, at spaces, and between any two
/// CJK characters (which need no spaces to break). measure gives a line's width in pixels.
std::vector<std::string> wrapText(const std::string& text, float width,
                                  const std::function<float(const std::string&)>& measure);

/// Draws UTF-8 text with one TrueType face (face 0 of a collection) at any pixel size.
/// Rendered lines are cached as textures by (text, size, colour). Without a usable face it
/// writes one error line and draws a box per character, so the game still runs.
/// Owned by the front end; main thread only.
class TextRenderer {
public:
    TextRenderer(SDL_Renderer* renderer, const std::filesystem::path& fontFile);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    bool hasFont() const { return m_ok; }
    /// Width and height of one line in pixels.
    Vec2 measure(const std::string& line, int pixelSize);
    /// Text laid out inside box (wrapped, and shrunk until it fits), aligned horizontally,
    /// centred vertically.
    void draw(Painter& painter, const std::string& text, const ScreenRect& box, float pixelSize, Color color,
              TextAlign align);
    /// One line centred on a point (labels in the level).
    void drawCentered(Painter& painter, const std::string& text, Vec2 centre, float pixelSize, Color color);

    size_t cachedLines() const { return m_lines.size(); }

private:
    struct Line {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
    };
    struct Layout {
        std::vector<std::string> lines;
        int pixelSize = 0;
    };
    TTF_Font* font(int pixelSize);
    /// A full cache is emptied through the painter, which first shows what its frame kept of it.
    const Line& line(Painter& painter, const std::string& text, int pixelSize, Color color);
    const Layout& layout(const std::string& text, const ScreenRect& box, float pixelSize);
    void drawLine(Painter& painter, const std::string& text, float x, float y, int pixelSize, Color color);
    void drawBoxes(Painter& painter, const std::string& text, float x, float y, int pixelSize, Color color);
    float lineHeight(int pixelSize);

    SDL_Renderer* m_renderer;
    std::filesystem::path m_file;
    bool m_ok = false;
    TTF_Font* m_font = nullptr;
    int m_fontSize = 0; ///< the size m_font is set to [Units: px]
    std::map<int, float> m_lineSkips;
    std::map<std::tuple<std::string, int, uint32_t>, Line> m_lines;
    std::map<std::tuple<std::string, int, int, int>, Layout> m_layouts;
};

} // namespace ghost::sdl

/*
 * Lays out and draws a titled text panel near the top left of the screen. While open, each draw
 * fetches fresh lines, splits them at tabs, measures the columns over all the lines, then paints
 * the background, the title and the rows. Measuring comes first because a column is as wide as its
 * widest cell in any row. Nothing of the layout is kept between frames; only the lines are.
 */
#include "engine/sdl/TextPanelOverlay.h"

#include <algorithm>

#include "engine/render/Color.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/TextRenderer.h"
#include "engine/ui/UiRect.h"

namespace ghost::sdl {

namespace {

constexpr float MARGIN = 16.0f;
constexpr float PADDING = 12.0f;
constexpr float CELL_GAP = 14.0f;
/// Text height in pixels: a fiftieth of the shorter side, never below a legible size.
constexpr float MIN_TEXT = 11.0f;

// Always gives at least one cell, and keeps empty ones so that later cells stay in their column:
// "a\t\tb" gives "a", "" and "b".
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        out.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    out.push_back(line.substr(start));
    return out;
}

} // namespace

TextPanelOverlay::TextPanelOverlay(std::string title, Provider provider)
    : m_title(std::move(title)), m_provider(std::move(provider)) {}

void TextPanelOverlay::draw(Painter& painter, TextRenderer& text, Vec2 screen) {
    if (!m_open) return;
    m_lines = m_provider ? m_provider() : std::vector<std::string>{};
    // The fraction is cut off: a shorter side of 1080 gives 21, one of 500 gives the minimum, 11.
    const int size = static_cast<int>(std::max(MIN_TEXT, std::min(screen.x, screen.y) / 50.0f));
    const float lineHeight = static_cast<float>(size) * 1.35f;

    // Column widths over the lines that have cells; a line without tabs spans the panel.
    std::vector<std::vector<std::string>> rows;
    std::vector<float> widths;
    for (const auto& line : m_lines) {
        rows.push_back(cells(line));
        // Lines without tabs are left out, or one long sentence would push the second column far
        // right.
        if (rows.back().size() < 2) continue;
        widths.resize(std::max(widths.size(), rows.back().size()), 0.0f);
        for (size_t i = 0; i < rows.back().size(); ++i)
            widths[i] = std::max(widths[i], text.measure(rows.back()[i], size).x);
    }

    // The extra line is the title. At size 20 a line is 27 high, so three lines need 24 + 4 * 27 =
    // 132, unless the screen is shorter.
    const float height =
        std::min(screen.y - 2 * MARGIN, 2 * PADDING + lineHeight * static_cast<float>(m_lines.size() + 1));
    const ScreenRect panel{MARGIN, MARGIN, screen.x - 2 * MARGIN, height};
    painter.fillRoundedRect(panel, 8.0f, Color::hex(0x101820, 220));
    painter.strokeRoundedRect(panel, 8.0f, 1.5f, Color::hex(0x7fd4ff, 200));

    const float left = panel.x + PADDING;
    float y = panel.y + PADDING;
    text.draw(painter, m_title, ScreenRect{left, y, panel.w - 2 * PADDING, lineHeight},
              static_cast<float>(size), Color::hex(0x7fd4ff), TextAlign::Left);
    y += lineHeight;
    for (const auto& row : rows) {
        // Rows that would cross the panel's bottom edge are dropped.
        if (y + lineHeight > panel.y + panel.h) break;
        float x = left;
        for (size_t i = 0; i < row.size(); ++i) {
            // The index is in range: every row of two or more cells has grown the widths to its
            // own length.
            const float w = row.size() < 2 ? panel.w - 2 * PADDING : widths[i];
            if (!row[i].empty() && x < panel.x + panel.w)
                text.draw(painter, row[i], ScreenRect{x, y, std::max(w, 1.0f), lineHeight},
                          static_cast<float>(size), Color::white(), TextAlign::Left);
            // Skipped cells advance too, keeping columns aligned: after a width of 40 the next
            // starts 54 further on.
            x += w + CELL_GAP;
        }
        y += lineHeight;
    }
}

} // namespace ghost::sdl

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/sdl/TextRenderer.h"

namespace ghost {
namespace {

TEST(TextWrap, BreaksLatinAtSpacesAndChineseBetweenCharacters) {
    // Every code point is 10 px wide, whatever its byte length.
    auto measure = [](const std::string& s) {
        float w = 0;
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) w += 10.0f;
        return w;
    };
    struct Row {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    const std::array rows{
        Row{"Select your character", 100, {"Select", "your", "character"}},
        Row{"Select your character", 1000, {"Select your character"}},
        Row{"选择你的角色", 40, {"选择你的", "角色"}},
        // A full stop or comma never begins a line.
        Row{"第一天。第二天", 40, {"第一天。", "第二天"}},
        Row{"Line one\nline two", 1000, {"Line one", "line two"}},
        Row{"第 12 天", 1000, {"第 12 天"}},
        Row{"", 100, {""}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(sdl::wrapText(row.text, row.width, measure), row.lines) << row.text;
}

} // namespace
} // namespace ghost

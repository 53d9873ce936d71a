#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/Color.h"

namespace ghost {

/// A rectangle on screen in pixels, origin top-left.
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    bool operator==(const ScreenRect&) const = default;
};

/// Where a rectangle sits inside its parent (the nearest ancestor with a UiRect, else the
/// screen). Pixel values are for a screen whose short side is 720 px and scale with it, so
/// one layout serves 1280x720 and 720x1280 alike.
struct UiLayout {
    Vec2 anchor{0.5f, 0.5f};  ///< point of the parent, 0..1 (0,0 top-left)
    Vec2 pivot{0.5f, 0.5f};   ///< point of this rect put on the anchor, 0..1
    Vec2 offset{0.0f, 0.0f};  ///< pixels added to the anchor point
    Vec2 size{200.0f, 60.0f}; ///< pixels
    Vec2 relativeSize{0, 0};  ///< share of the parent's size added to size (1,1: fill it)

    /// Fills the parent entirely.
    static UiLayout fill() { return {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {1, 1}}; }
    /// A fixed-size rect placed with its pivot on the anchor.
    static UiLayout at(Vec2 anchor, Vec2 size, Vec2 offset = {0, 0}, Vec2 pivot = {0.5f, 0.5f}) {
        return {anchor, pivot, offset, size, {0, 0}};
    }
};

enum class TextAlign { Left, Center, Right };

/// Puts its object on screen as a rectangle: a panel (fill, border), the hit area of a
/// Button on the same object, the box of a TextLabel on the same object, or an icon
/// (figureId). Drawn and hit-tested while the object is active in the hierarchy; children
/// are drawn above their parents, higher layers above lower ones.
class UiRect : public Component {
public:
    UiRect() = default;
    explicit UiRect(UiLayout layout) : landscape(layout) {}

    UiLayout landscape;
    /// Used instead of landscape when the screen is taller than wide.
    std::optional<UiLayout> portrait;

    Color fill = Color::clear();   ///< alpha 0: no background
    Color border = Color::clear(); ///< alpha 0: no border
    float borderWidth = 2.0f;      ///< pixels at the reference size
    float cornerRadius = 0.0f;     ///< pixels at the reference size
    Color textColor = Color::white();
    float fontSize = 28.0f; ///< pixels at the reference size
    TextAlign align = TextAlign::Center;
    /// Icon drawn inside the rect, a figure id (see Figure); empty: none.
    std::string figureId;
    /// A counter: its icon is where figures sent to the counter fly, and pops when one lands;
    /// a whole number in its label rolls up to a new value.
    bool counter = false;
    /// Draw order among UI rects of the same parent level; children still draw above parents.
    int layer = 0;
    /// Takes every pointer press inside it, so nothing below (nor the level) gets it; for
    /// panels that cover the game.
    bool blocksPointer = false;
    /// The screen's main action (play, next level): a button drawn in the main action colour
    /// whatever its fill.
    bool mainAction = false;

    /// Scale of pixel values for a screen: short side / 720.
    static float scaleFor(Vec2 screenSize);
    const UiLayout& layoutFor(Vec2 screenSize) const;
    /// Resolved rect in screen pixels, through the parents' rects.
    ScreenRect screenRect(Vec2 screenSize) const;
    /// fontSize in pixels for this screen.
    float fontPixels(Vec2 screenSize) const { return fontSize * scaleFor(screenSize); }
};

} // namespace ghost

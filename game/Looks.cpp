/*
 * Dresses bare game objects by adding shapes, figures or UI rects to them and setting colours, art
 * and layer numbers. World things share one scale of layers, from the ground at 0 to the blast at
 * 20, so a new thing needs a number that fits among the others. The widget helpers build on each
 * other: a coin counter is a label with more set on its rect, and a button carries its caption as
 * a child.
 */
#include "game/Looks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/Engine.h"
#include "engine/render/Figure.h"
#include "engine/render/Shape.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/CharacterData.h"

namespace ghost::game::looks {

namespace {

constexpr Color GROUND = Color::hex(0x35684A);
constexpr Color OBSTACLE = Color::hex(0x4A4E69);
// Warm lantern light over the cool ground, with a brighter rim.
constexpr Color RADAR = Color::hex(0xFFD27A, 90);
constexpr Color RADAR_RIM = Color::hex(0xFFE9A8, 230);
constexpr Color PATH = Color::hex(0xF6E7B0, 110);

/// The scenery an obstacle is drawn as: long thin ones are hedges, walls or fences, square
/// ones crypts; the place picks among the kinds so a level mixes them.
const char* sceneryFor(const GameObject& object, Vec2 size) {
    const Vec3 p = object.transform().position();
    // Computed from the 2-unit cell the object stands in, so the same place gives the same kind
    // every time. At x 4, z -3 the floors are 2 and -2, the sum is 14 - 26 = -12, and abs makes it
    // 12, which picks entry 0. Without abs the remainder could be negative and index before LONG.
    const int pick =
        static_cast<int>(std::abs(std::floor(p.x * 0.5f) * 7.0f + std::floor(p.z * 0.5f) * 13.0f));
    const float longSide = std::max(size.x, size.y), shortSide = std::min(size.x, size.y);
    // A 3 by 2 obstacle counts as square, since 3 is less than 2 * 1.6 = 3.2; a 4 by 2 one counts
    // as long.
    if (longSide < shortSide * 1.6f) return pick % 3 == 0 ? "hedge" : "crypt";
    static constexpr const char* LONG[] = {"hedge", "wall", "fence"};
    return LONG[pick % 3];
}

} // namespace

Color parseColor(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return Color::white();
    char* end = nullptr;
    unsigned long rgb = std::strtoul(text.c_str() + 1, &end, 16);
    // strtoul stops at the first character that is not a hex digit, so "#12G456" ends early at the
    // G and gives white.
    if (end != text.c_str() + text.size()) return Color::white();
    return Color::hex(static_cast<uint32_t>(rgb));
}

void ground(GameObject& object, Vec2 size) {
    auto& s = Shape::box(object, size, GROUND, 0);
    s.art = "ground";
    s.artTile = 3.0f;
    s.details = {"flowers", "stones", "mushrooms", "flowers"};
    s.backdrop = "ground-outside";
    s.backdropDetails = {"tree"};
}

// Place the object before calling this, because sceneryFor reads its position to choose the art.
void obstacle(GameObject& object, Vec2 size) {
    auto& s = Shape::box(object, size, OBSTACLE, 1);
    s.art = sceneryFor(object, size);
    // The outline is the front face's colour below the top.
    const std::string art = s.art;
    s.outline = art == "hedge"   ? Color::hex(0x1F3F2A)
                : art == "fence" ? Color::hex(0x3B2614)
                                 : Color::hex(0x2C2D48);
    s.raised = 0.35f;
}

void hunter(GameObject& object) {
    auto& look = object.addComponent<Figure>("hunter", 0.9f);
    look.layer = 12;
}

Shape& radar(GameObject& object, float radius, float angleDegrees) {
    auto& s = Shape::sector(object, radius, angleDegrees, RADAR, 3);
    s.outline = RADAR_RIM;
    s.lineWidth = 0.07f;
    return s;
}

void coin(GameObject& object) {
    object.addComponent<Figure>("coin", 0.6f).layer = 5;
}

void tripod(GameObject& object) {
    object.addComponent<Figure>("tripod", 1.0f).layer = 6;
}

void marker(GameObject& object) {
    object.addComponent<Figure>("marker", 0.6f).layer = 4;
}

void blast(GameObject& object) {
    object.addComponent<Figure>("blast", 1.0f).layer = 20;
}

void character(GameObject& object, const CharacterDef& def, bool upright) {
    // An empty look falls back to "ghost"; chosenGhost in the menu scene applies the same rule and
    // should stay in step with this one.
    auto& look = object.addComponent<Figure>(def.look.empty() ? std::string("ghost") : def.look, 0.9f);
    look.bodyColor = parseColor(def.color);
    look.upright = upright;
    look.layer = 15;
}

Shape& path(GameObject& object) {
    // The line starts with no points; the returned shape is what a caller needs to give it some.
    auto& s = Shape::polyline(object, {}, PATH, 0.06f, 2);
    s.worldPoints = true;
    return s;
}

UiRect& panel(GameObject& object, UiLayout layout, Color fill, bool blocksPointer) {
    auto& rect = object.addComponent<UiRect>(layout);
    rect.fill = fill;
    rect.cornerRadius = 16.0f;
    rect.blocksPointer = blocksPointer;
    return rect;
}

TextLabel& label(GameObject& object, const std::string& text, UiLayout layout, float fontSize) {
    auto& rect = object.addComponent<UiRect>(layout);
    rect.fontSize = fontSize;
    return object.addComponent<TextLabel>(text);
}

TextLabel& coinCounter(GameObject& object, UiLayout layout, float fontSize) {
    TextLabel& text = label(object, "", layout, fontSize);
    // Not checked for null, because label has just added the rect.
    auto* rect = object.getComponent<UiRect>();
    rect->figureId = "coin_icon";
    rect->counter = true;
    rect->align = TextAlign::Left;
    return text;
}

TextLabel& button(GameObject& object, const std::string& caption, UiLayout layout) {
    auto& rect = object.addComponent<UiRect>(layout);
    rect.fill = Color::hex(0x5B8DEF);
    rect.cornerRadius = 18.0f;
    object.addComponent<Button>();
    // The caption must stay the first child made here: buildMap fetches it as child 0 to restyle
    // the number on a day's tile.
    auto& text = object.engine().createObject(object.name() + " caption", &object);
    auto& textRect = text.addComponent<UiRect>(UiLayout::fill());
    textRect.fontSize = 28.0f;
    return text.addComponent<TextLabel>(caption);
}

void mainAction(GameObject& button) {
    if (auto* rect = button.getComponent<UiRect>()) rect->mainAction = true;
}

GameObject& buttonObject(GameObject& parent, const std::string& name, const std::string& caption,
                         UiLayout layout) {
    auto& object = parent.engine().createObject(name, &parent);
    button(object, caption, layout);
    return object;
}

void portrait(GameObject& object, UiLayout layout) {
    // Replaces the portrait layout alone and leaves landscape as it was. An object without a
    // UiRect is left unchanged, so call this after the widget is made.
    if (auto* rect = object.getComponent<UiRect>()) rect->portrait = layout;
}

} // namespace ghost::game::looks

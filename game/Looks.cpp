#include "game/Looks.h"

#include <cstdlib>

#include "engine/Engine.h"
#include "engine/render/Look.h"
#include "engine/render/Shape.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/CharacterData.h"

namespace ghost::game::looks {

namespace {

constexpr Color GROUND = Color::hex(0x2E4A3A);
constexpr Color OBSTACLE = Color::hex(0x5B5F66);
constexpr Color RADAR = Color::hex(0xFFE680, 70);
constexpr Color PATH = Color::hex(0xFFFFFF, 60);

} // namespace

Color parseColor(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return Color::white();
    char* end = nullptr;
    unsigned long rgb = std::strtoul(text.c_str() + 1, &end, 16);
    if (end != text.c_str() + text.size()) return Color::white();
    return Color::hex(static_cast<uint32_t>(rgb));
}

void ground(GameObject& object, Vec2 size) {
    Shape::box(object, size, GROUND, 0);
}

void obstacle(GameObject& object, Vec2 size) {
    auto& s = Shape::box(object, size, OBSTACLE, 1);
    s.outline = Color::hex(0x3A3D42);
}

void hunter(GameObject& object) {
    auto& look = object.addComponent<Look>("hunter", 0.9f);
    look.layer = 12;
}

Shape& radar(GameObject& object, float radius, float angleDegrees) {
    return Shape::sector(object, radius, angleDegrees, RADAR, 3);
}

void coin(GameObject& object) {
    object.addComponent<Look>("coin", 0.6f).layer = 5;
}

void tripod(GameObject& object) {
    object.addComponent<Look>("tripod", 1.0f).layer = 6;
}

void marker(GameObject& object) {
    object.addComponent<Look>("marker", 0.6f).layer = 4;
}

void blast(GameObject& object) {
    object.addComponent<Look>("blast", 1.0f).layer = 20;
}

void character(GameObject& object, const CharacterDef& def, bool upright) {
    auto& look = object.addComponent<Look>(def.look.empty() ? std::string("ghost") : def.look, 0.9f);
    look.bodyColor = parseColor(def.color);
    look.upright = upright;
    look.layer = 15;
}

Shape& path(GameObject& object) {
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
    auto* rect = object.getComponent<UiRect>();
    rect->lookId = "coin_icon";
    rect->align = TextAlign::Left;
    return text;
}

TextLabel& button(GameObject& object, const std::string& caption, UiLayout layout) {
    auto& rect = object.addComponent<UiRect>(layout);
    rect.fill = Color::hex(0x3F6FD8);
    rect.border = Color::hex(0xFFFFFF, 200);
    rect.cornerRadius = 14.0f;
    object.addComponent<Button>();
    auto& text = object.engine().createObject(object.name() + " caption", &object);
    auto& textRect = text.addComponent<UiRect>(UiLayout::fill());
    textRect.fontSize = 28.0f;
    return text.addComponent<TextLabel>(caption);
}

GameObject& buttonObject(GameObject& parent, const std::string& name, const std::string& caption,
                         UiLayout layout) {
    auto& object = parent.engine().createObject(name, &parent);
    button(object, caption, layout);
    return object;
}

void portrait(GameObject& object, UiLayout layout) {
    if (auto* rect = object.getComponent<UiRect>()) rect->portrait = layout;
}

} // namespace ghost::game::looks

#pragma once

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/render/Color.h"
#include "engine/ui/UiRect.h"

namespace ghost {
class Button;
class Shape;
class TextLabel;
} // namespace ghost

namespace ghost::game {

struct CharacterDef;

/// Every drawn thing of the game's scenes is dressed here, so a scene builder says what an
/// object is and this file says how it looks.
namespace looks {

/// "#RRGGBB" to a colour; white for anything else.
Color parseColor(const std::string& text);

void ground(GameObject& object, Vec2 size);
void obstacle(GameObject& object, Vec2 size);
void hunter(GameObject& object);
Shape& radar(GameObject& object, float radius, float angleDegrees);
void coin(GameObject& object);
void tripod(GameObject& object);
void marker(GameObject& object);
void blast(GameObject& object);
/// The ghost's look for one character; upright for the shop's row.
void character(GameObject& object, const CharacterDef& def, bool upright);
/// The faint line of the ghost's planned path, in world points.
Shape& path(GameObject& object);

// Screen-space widgets
UiRect& panel(GameObject& object, UiLayout layout, Color fill, bool blocksPointer = false);
TextLabel& label(GameObject& object, const std::string& text, UiLayout layout, float fontSize = 32.0f);
/// The coin total: the coin icon with the count right beside it.
TextLabel& coinCounter(GameObject& object, UiLayout layout, float fontSize);
/// A button with its caption on a child object; returns the caption.
TextLabel& button(GameObject& object, const std::string& caption, UiLayout layout);
/// Marks a button as its screen's main action.
void mainAction(GameObject& button);
/// A new object named name under parent, made a button; returns the object.
GameObject& buttonObject(GameObject& parent, const std::string& name, const std::string& caption,
                         UiLayout layout);
/// Shows a UI rect in both orientations with separate layouts.
void portrait(GameObject& object, UiLayout layout);

} // namespace looks
} // namespace ghost::game

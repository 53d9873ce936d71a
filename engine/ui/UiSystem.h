#pragma once

#include <optional>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/ui/UiRect.h"

namespace ghost {

class Button;
class Input;

/// Screen-space UI input: when the primary pointer goes down in a frame over an active,
/// interactable Button's UiRect (the top-most one as drawn), the button is clicked and the
/// pointer is consumed, so the level under it does not see the press. A press on a rect
/// that blocksPointer is consumed without a click. Runs headless, so a bot taps buttons
/// through it. One per engine, owned by it: install() switches on the engine's UI stage.
class UiSystem {
public:
    /// The engine's UiSystem, made on the first call.
    static UiSystem& install(Engine& engine);

    /// The UI stage: right after the frame's input, a press on a button is its click and
    /// is hidden from the level.
    void beginFrame(Engine& engine, Input& input);

    /// Rects of active objects in drawing order, bottom first: roots in creation order,
    /// each followed by its descendants, siblings sorted by layer (stable).
    static std::vector<UiRect*> drawOrder(const Engine& engine);
    /// The top-most active rect that contains pixel and takes the pointer (a clickable
    /// button or a blocking panel), or null.
    static UiRect* hitTest(const Engine& engine, Vec2 pixel, Vec2 screenSize);
    /// The button that a press at pixel would click, or null.
    static Button* buttonAt(const Engine& engine, Vec2 pixel, Vec2 screenSize);
    /// The centre of button's rect on this screen; none when it has no UiRect.
    static std::optional<Vec2> buttonCenter(const Button& button, Vec2 screenSize);

    /// A press at pixel: clicks the button hit, if any. True when the press was taken by
    /// the UI (the caller then hides it from the level).
    bool press(Engine& engine, Vec2 pixel, Vec2 screenSize);

    /// Clicks run so far (tests, diagnostics).
    size_t clicks() const { return m_clicks; }

private:
    size_t m_clicks = 0;
};

} // namespace ghost

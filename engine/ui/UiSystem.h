#pragma once

#include <optional>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/UiRect.h"

namespace ghost {

class Button;
class Input;

/// Screen-space UI input: when the primary pointer goes down in a frame over an active,
/// interactable Button's UiRect (the top-most one as drawn), the button is clicked and the
/// pointer is consumed, so the level under it does not see the press. A press on a rect
/// that blocksPointer is consumed without a click. Keys and pads reach the buttons of the
/// top-most focus scope (FocusScope, or a panel that blocks the pointer): steps move the
/// focus, the main action clicks it, going back clicks the scope's cancel button; the
/// scope then takes the frame's navigation, so the level behind it does not steer. Runs
/// headless, so a bot taps buttons through it. One per engine, owned by it: install()
/// switches on the engine's UI stage.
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

    /// The object of the top-most active focus scope, or null.
    static GameObject* topScope(const Engine& engine);
    /// The buttons keys can reach now, in drawing order.
    static std::vector<Button*> focusable(const Engine& engine);
    /// The button keys would click now; null when no scope is up. Kept in the scope on top.
    Button* focused(const Engine& engine);
    /// Whether the focus is shown: from the first step or main action by key or pad until
    /// the next pointer press.
    bool focusVisible() const { return m_focusVisible; }

private:
    void navigate(Engine& engine, Input& input);
    /// The same, in an order drawOrder() gave.
    static GameObject* topScopeIn(const std::vector<UiRect*>& order);
    static std::vector<Button*> focusableIn(const std::vector<UiRect*>& order, const GameObject* scope);
    Button* focusedIn(const std::vector<UiRect*>& order);
    size_t m_clicks = 0;
    ComponentRef<Button> m_focus;
    ObjectRef m_focusScope;
    bool m_focusVisible = false;
};

} // namespace ghost

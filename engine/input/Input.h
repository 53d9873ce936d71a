#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"

namespace ghost {

/// A step through a panel's buttons by key or pad.
enum class NavDirection { None, Up, Down, Left, Right };

/// Pointer, key and pad state of one engine, which owns it (Input::of). The front end and
/// the headless bot inject events between frames; in the engine's input stage (before frame
/// hooks and component updates) the injected events are applied, so what was injected before a frame is
/// visible for all of that frame, and "this frame" flags clear when the next frame begins.
/// A down and an up injected before the same frame are spread over two frames, so a tap is
/// never lost. Main thread only.
class Input final {
public:
    /// The engine's input.
    static Input& of(Engine& engine);
    /// Input of Engine::current().
    static Input& current();

    /// Primary pointer went down in this frame (false once consumed).
    bool pointerDown() const { return m_downThisFrame && !m_consumed; }
    /// Primary pointer is held (pressed in an earlier or this frame, not yet released).
    bool pointerHeld() const { return m_held; }
    /// Primary pointer was released in this frame.
    bool pointerUp() const { return m_upThisFrame; }
    /// Pixels, origin top-left of the screen.
    Vec2 pointerPosition() const { return m_position; }

    /// Hides this frame's pointer press from everyone who asks after this call: a UI layer
    /// that took the tap calls it so the world behind the widget does not also react.
    void consumePointer() { m_consumed = true; }
    bool pointerConsumed() const { return m_consumed; }

    /// Back key (Escape on the desktop).
    bool backHeld() const { return m_backHeld; }
    bool backPressed() const { return m_backPressedThisFrame; }
    /// The pause key (P on the desktop) went down in this frame.
    bool pausePressed() const { return m_pauseThisFrame; }
    /// The window lost the player's attention (focus) in this frame.
    bool focusLost() const { return m_focusLostThisFrame; }

    /// Steering from held keys or a stick: x right, y down the screen, length 0..1; zero
    /// once the navigation was consumed.
    Vec2 moveAxis() const { return m_navConsumed ? Vec2{} : m_axis; }
    /// A step through buttons (arrow key, pad's cross, a flick of the stick) in this frame.
    NavDirection navigatePressed() const { return m_navConsumed ? NavDirection::None : m_navigate; }
    /// The main action (Enter, the pad's A) in this frame.
    bool confirmPressed() const { return m_confirmThisFrame && !m_navConsumed; }
    /// Going back (Escape, the pad's B) in this frame: close a panel, pause a level.
    bool cancelPressed() const { return m_cancelThisFrame && !m_navConsumed; }
    /// Hides this frame's steering, steps, main action and going back from everyone who
    /// asks after this call: a panel took them.
    void consumeNavigation() { m_navConsumed = true; }

    /// Screen size in pixels; 1280 x 720 until the front end sets it. Sizes below one pixel
    /// are refused (one warning line).
    Vec2 screenSize() const { return m_screenSize; }
    void setScreenSize(Vec2 pixels);

    void injectPointerDown(Vec2 pixel);
    void injectPointerMove(Vec2 pixel);
    void injectPointerUp(Vec2 pixel);
    /// Down before the next frame, up before the one after.
    void injectTap(Vec2 pixel);
    void injectBack(bool down);
    void injectPauseKey();
    void injectFocusLost();
    /// Steering holds until the next axis; each component is clamped to -1..1.
    void injectMoveAxis(Vec2 axis);
    void injectNavigate(NavDirection direction);
    void injectConfirm();
    void injectCancel();
    /// Events injected and not yet applied to a frame.
    size_t pendingEvents() const { return m_pending.size(); }

    /// Called every frame right after this frame's events were applied, before the UI stage
    /// and component updates: a place to take taps (consumePointer). Returns an id.
    int addFrameListener(std::function<void(Input&)> listener);
    void removeFrameListener(int id);

    /// Applies pending events for a new frame; the engine's input stage calls it.
    void beginFrame();

private:
    enum class EventKind {
        PointerDown,
        PointerMove,
        PointerUp,
        BackDown,
        BackUp,
        Pause,
        FocusLost,
        MoveAxis,
        Navigate,
        Confirm,
        Cancel
    };
    struct Event {
        EventKind kind;
        Vec2 position;
        NavDirection direction = NavDirection::None;
    };
    struct Listener {
        int id;
        std::function<void(Input&)> call;
    };

    std::deque<Event> m_pending;
    std::vector<Listener> m_listeners;
    int m_nextListenerId = 1;
    Vec2 m_position;
    Vec2 m_screenSize{1280.0f, 720.0f};
    bool m_held = false;
    bool m_downThisFrame = false;
    bool m_upThisFrame = false;
    bool m_consumed = false;
    bool m_backHeld = false;
    bool m_backPressedThisFrame = false;
    bool m_pauseThisFrame = false;
    bool m_focusLostThisFrame = false;
    Vec2 m_axis;
    NavDirection m_navigate = NavDirection::None;
    bool m_confirmThisFrame = false;
    bool m_cancelThisFrame = false;
    bool m_navConsumed = false;
};

} // namespace ghost

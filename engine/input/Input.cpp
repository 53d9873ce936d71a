/*
 * Queues injected pointer, key and pad events and turns them into the state that one frame sees.
 * The inject methods only append to m_pending; beginFrame clears the one-frame flags, applies
 * events from the front of the queue until one has to wait, then hands the finished state to the
 * frame listeners. Held buttons, the pointer position and the axis carry over between frames. An
 * event that waits also holds back everything queued behind it, so order is kept across all kinds
 * of input.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace ghost {

Input& Input::of(Engine& engine) {
    return engine.input();
}

Input& Input::current() {
    return of(Engine::current());
}

void Input::setScreenSize(Vec2 pixels) {
    // Negating the whole test also refuses NaN, which fails every comparison. The previous size
    // stays in force.
    if (!(pixels.x >= 1.0f && pixels.y >= 1.0f)) {
        Log::warning("input: screen size below one pixel refused");
        return;
    }
    m_screenSize = pixels;
}

void Input::injectPointerDown(Vec2 pixel) {
    m_pending.push_back({EventKind::PointerDown, pixel});
}
void Input::injectPointerMove(Vec2 pixel) {
    m_pending.push_back({EventKind::PointerMove, pixel});
}
void Input::injectPointerUp(Vec2 pixel) {
    m_pending.push_back({EventKind::PointerUp, pixel});
}

void Input::injectTap(Vec2 pixel) {
    injectPointerDown(pixel);
    injectPointerUp(pixel);
}

void Input::injectBack(bool down) {
    m_pending.push_back({down ? EventKind::BackDown : EventKind::BackUp, {}});
}

void Input::injectPauseKey() {
    m_pending.push_back({EventKind::Pause, {}});
}

void Input::injectFocusLost() {
    m_pending.push_back({EventKind::FocusLost, {}});
}

void Input::injectMoveAxis(Vec2 axis) {
    // NaN and infinities become 0, as std::clamp would let NaN through: (2, NaN) is queued as (1,
    // 0).
    auto clampAxis = [](float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; };
    m_pending.push_back({EventKind::MoveAxis, {clampAxis(axis.x), clampAxis(axis.y)}});
}

void Input::injectNavigate(NavDirection direction) {
    // A queued None would change nothing, yet behind a real step it would wait a frame and hold up
    // later events.
    if (direction != NavDirection::None) m_pending.push_back({EventKind::Navigate, {}, direction});
}

void Input::injectConfirm() {
    m_pending.push_back({EventKind::Confirm, {}});
}

void Input::injectCancel() {
    m_pending.push_back({EventKind::Cancel, {}});
}

int Input::addFrameListener(std::function<void(Input&)> listener) {
    // Ids count up and are not handed out again after a removal, so an old id cannot remove a
    // newer listener.
    int id = m_nextListenerId++;
    m_listeners.push_back({id, std::move(listener)});
    return id;
}

void Input::removeFrameListener(int id) {
    std::erase_if(m_listeners, [id](const Listener& l) { return l.id == id; });
}

void Input::beginFrame() {
    m_downThisFrame = false;
    m_upThisFrame = false;
    m_consumed = false;
    m_backPressedThisFrame = false;
    m_pauseThisFrame = false;
    m_focusLostThisFrame = false;
    m_navigate = NavDirection::None;
    m_confirmThisFrame = false;
    m_cancelThisFrame = false;
    m_navConsumed = false;
    // Needed only while the queue is drained: it makes a back press that follows a release wait
    // for the next frame.
    bool backReleasedThisFrame = false;

    // Events are applied in order until one would undo what this frame already saw (an up
    // after a down, a second down); the rest wait for the next frame, so every press and
    // release is seen by some frame.
    while (!m_pending.empty()) {
        const Event& e = m_pending.front();
        bool deferred = false;
        switch (e.kind) {
        case EventKind::PointerDown:
            // Two taps queued together take four frames: down, up, down, up. A down while the
            // pointer is held from an earlier frame is no new press and only moves it.
            if (m_downThisFrame || m_upThisFrame) {
                deferred = true;
            } else if (!m_held) {
                m_held = true;
                m_downThisFrame = true;
                m_position = e.position;
            } else {
                m_position = e.position;
            }
            break;
        case EventKind::PointerMove:
            // Waiting keeps pointerPosition() at the point of release for the whole frame. Moves
            // after a down are applied at once.
            if (m_upThisFrame)
                deferred = true;
            else
                m_position = e.position;
            break;
        case EventKind::PointerUp:
            if (m_downThisFrame) {
                deferred = true;
            } else {
                m_position = e.position;
                // An up without a held pointer moves the position but reports no release.
                if (m_held) {
                    m_held = false;
                    m_upThisFrame = true;
                }
            }
            break;
        case EventKind::BackDown:
            if (m_backPressedThisFrame || backReleasedThisFrame) {
                deferred = true;
            } else if (!m_backHeld) {
                m_backHeld = true;
                m_backPressedThisFrame = true;
            }
            break;
        case EventKind::BackUp:
            if (m_backPressedThisFrame)
                deferred = true;
            else if (m_backHeld) {
                m_backHeld = false;
                backReleasedThisFrame = true;
            }
            break;
        case EventKind::Pause:
            // Two presses before one frame would cancel out; the second waits a frame.
            deferred = m_pauseThisFrame;
            m_pauseThisFrame = true;
            break;
        case EventKind::FocusLost:
            // Never deferred: several losses before one frame merge into one.
            m_focusLostThisFrame = true;
            break;
        case EventKind::MoveAxis:
            m_axis = e.position;
            break;
        // One step, one main action and one going back a frame, so none is lost.
        case EventKind::Navigate:
            deferred = m_navigate != NavDirection::None;
            if (!deferred) m_navigate = e.direction;
            break;
        case EventKind::Confirm:
            deferred = m_confirmThisFrame;
            m_confirmThisFrame = true;
            break;
        case EventKind::Cancel:
            deferred = m_cancelThisFrame;
            m_cancelThisFrame = true;
            break;
        }
        // Outside the switch, so this leaves the loop with the event still at the front, to be
        // tried again next frame.
        if (deferred) break;
        m_pending.pop_front();
    }

    // Copy: a listener may add or remove listeners.
    auto listeners = m_listeners;
    // A listener removed during this loop is still called this frame; one added is first called
    // next frame.
    for (auto& l : listeners)
        l.call(*this);
}

} // namespace ghost

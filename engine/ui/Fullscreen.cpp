/*
 * Passes the fullscreen choice to a window's callbacks, or answers from a remembered flag while
 * there are none.
 */
#include "engine/ui/Fullscreen.h"

#include "engine/ProcessState.h"

namespace ghost {

namespace {

struct FullscreenState {
    Fullscreen::Window window;
    bool remembered = false;
};

FullscreenState& state() {
    static FullscreenState s = [] {
        // The hook calls state() again, so it must run only after this initializer has finished.
        ProcessState::addResetHook("engine.fullscreen", [] { state() = FullscreenState{}; });
        return FullscreenState{};
    }();
    return s;
}

} // namespace

bool Fullscreen::isOn() {
    const FullscreenState& s = state();
    return s.window ? s.window.isOn() : s.remembered;
}

void Fullscreen::set(bool on) {
    FullscreenState& s = state();
    // Stored with a window too, so the choice outlasts the window's removal.
    s.remembered = on;
    if (s.window) s.window.set(on);
}

void Fullscreen::setWindow(Window window) {
    state().window = std::move(window);
}

} // namespace ghost

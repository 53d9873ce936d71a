#pragma once

#include <functional>

namespace ghost {

/// Whether the game fills the display, as a settings panel sees it. The desktop front end
/// serves it with its window; without a window the choice is only remembered, so a panel
/// still shows what was asked. Process-wide; main thread only.
class Fullscreen {
public:
    struct Window {
        std::function<bool()> isOn;
        std::function<void(bool on)> set;
        explicit operator bool() const { return isOn && set; }
    };

    static bool isOn();
    static void set(bool on);
    /// An empty window: back to remembering only.
    static void setWindow(Window window);
};

} // namespace ghost

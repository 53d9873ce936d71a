#pragma once

#include <optional>

namespace ghost {
class PreferenceStore;
}

namespace ghost::sdl {

/// The window's place, size and fullscreen choice, kept across runs in the preference store
/// under keys of the front end's own ("window.*", lower case, so they never meet a
/// character's upper-case unlock key). Pure data: no SDL here.
struct WindowSettings {
    static constexpr const char* KEY_FULLSCREEN = "window.fullscreen";
    static constexpr const char* KEY_X = "window.x";
    static constexpr const char* KEY_Y = "window.y";
    static constexpr const char* KEY_WIDTH = "window.width";
    static constexpr const char* KEY_HEIGHT = "window.height";
    /// Smallest and largest side kept. [Units: window points]
    static constexpr int MIN_SIDE = 160;
    static constexpr int MAX_SIDE = 8192;

    struct Geometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Geometry&) const = default;
    };

    bool fullscreen = false;
    /// The last windowed place and size; none before the first run that kept one.
    std::optional<Geometry> geometry;

    /// A stored value out of range is one warning line and is left out (the default).
    static WindowSettings load(const PreferenceStore& store);
    void save(PreferenceStore& store) const;
};

} // namespace ghost::sdl

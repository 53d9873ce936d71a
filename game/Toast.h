#pragma once

#include <string>

#include "engine/Component.h"

namespace ghost::game {

/// A short line at the foot of the screen that goes by itself after SHOW_SECONDS of real
/// time (a pause does not keep it). One at a time: a new one replaces the old text.
class Toast : public Component {
public:
    static constexpr double SHOW_SECONDS = 3.5; ///< [Units: s]

    /// Shows text in the current scene.
    static Toast& show(Engine& engine, const std::string& text);
    /// The toast up now, if any.
    static Toast* current(const Engine& engine);
    const std::string& text() const { return m_text; }

    void update() override;

private:
    std::string m_text;
    double m_shownAt = 0.0;
};

} // namespace ghost::game

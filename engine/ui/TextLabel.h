#pragma once

#include <string>

#include "engine/Component.h"

namespace ghost {

/// A text shown on screen; the front end draws it at its object's position.
class TextLabel : public Component {
public:
    TextLabel() = default;
    explicit TextLabel(std::string text) : m_text(std::move(text)) {}
    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }

private:
    std::string m_text;
};

} // namespace ghost

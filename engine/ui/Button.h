#pragma once

#include <functional>
#include <vector>

#include "engine/Component.h"

namespace ghost {

/// A clickable widget. Handlers run in the order added; a hidden (inactive) button does
/// not take clicks. Its caption, when it has one, is a TextLabel on a child object.
class Button : public Component {
public:
    void addClickHandler(std::function<void()> handler) { m_handlers.push_back(std::move(handler)); }
    void clearClickHandlers() { m_handlers.clear(); }
    size_t handlerCount() const { return m_handlers.size(); }
    bool interactable() const { return m_interactable; }
    void setInteractable(bool on) { m_interactable = on; }
    /// Returns false, running nothing, when the button is inactive or not interactable.
    bool click();

private:
    std::vector<std::function<void()>> m_handlers;
    bool m_interactable = true;
};

} // namespace ghost

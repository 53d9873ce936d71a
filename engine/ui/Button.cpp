#include "engine/ui/Button.h"

#include "engine/GameObject.h"

namespace ghost {

bool Button::click() {
    if (!m_interactable || !enabled() || !gameObject().activeInHierarchy()) return false;
    // A handler may change the handler list (a panel closing itself); run the list as it was.
    const std::vector<std::function<void()>> handlers = m_handlers;
    for (const auto& handler : handlers)
        if (handler) handler();
    return true;
}

} // namespace ghost

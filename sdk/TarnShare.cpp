#include "sdk/TarnShare.h"

#include <memory>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "sdk/TARNManager.h"

namespace Tarn {

void TarnShare::start() {
    auto* button = gameObject().getComponent<ghost::Button>();
    if (button == nullptr) return;
    // The button may outlive this component if it is removed on its own.
    std::weak_ptr<ghost::Component> self = weak_from_this();
    button->addClickHandler([self] {
        if (auto alive = self.lock()) static_cast<TarnShare*>(alive.get())->onClick();
    });
}

void TarnShare::setShareInfo(OptString subject, OptString body) {
    m_shareSubject = std::move(subject);
    m_shareBody = std::move(body);
}

void TarnShare::onClick() {
    TARNManager::shareString(m_shareSubject, m_shareBody);
}

} // namespace Tarn

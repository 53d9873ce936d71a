#pragma once

#include "engine/Component.h"

namespace ghost::game {

/// On each hunter: removes it after its death animation.
class DestroyEnemy : public Component {
public:
    static constexpr double REMOVE_AFTER_SECONDS = 2.0;

    /// Waits REMOVE_AFTER_SECONDS, then destroys the hunter's scene object. The hunter counts
    /// as dying from this call on.
    Task DieWait();
    /// Starts DieWait on this component (for animation events).
    void DestroySelf();
    /// A removal has been asked for: the hunter is on its way out.
    bool dying() const { return m_dying; }

private:
    Task removeAfterWait();

    bool m_dying = false;
};

} // namespace ghost::game

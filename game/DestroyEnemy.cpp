#include "game/DestroyEnemy.h"

#include "engine/Engine.h"

namespace ghost::game {

// Not a coroutine itself, so the hunter is marked dying at once, before the task first runs.
Task DestroyEnemy::DieWait() {
    m_dying = true;
    return removeAfterWait();
}

Task DestroyEnemy::removeAfterWait() {
    co_await WaitSeconds{REMOVE_AFTER_SECONDS};
    engine().destroy(gameObject());
}

void DestroyEnemy::DestroySelf() {
    startTask(DieWait());
}

} // namespace ghost::game

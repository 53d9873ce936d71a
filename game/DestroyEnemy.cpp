#include "game/DestroyEnemy.h"

#include "engine/Engine.h"

namespace ghost::game {

Task DestroyEnemy::DieWait() {
    co_await WaitSeconds{REMOVE_AFTER_SECONDS};
    engine().destroy(gameObject());
}

void DestroyEnemy::DestroySelf() {
    startTask(DieWait());
}

} // namespace ghost::game

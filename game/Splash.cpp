/*
 * The wait runs as a coroutine, so start() returns while the delay goes on.
 */
#include "game/Splash.h"

#include "engine/Engine.h"

namespace ghost::game {

void Splash::start() {
    startTask(waitThenMenu());
}

Task Splash::waitThenMenu() {
    co_await WaitSeconds{static_cast<double>(delayTime)};
    engine().loadScene("Menu");
}

} // namespace ghost::game

#pragma once

#include "engine/Component.h"

namespace ghost::game {

/// Runs the first scene of a launch: waits delayTime seconds, then loads "Menu".
class Splash : public Component {
public:
    void start() override;

    int delayTime = 2; ///< whole seconds

private:
    Task waitThenMenu();
};

} // namespace ghost::game

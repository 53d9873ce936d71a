#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/TextLabel.h"

namespace ghost::game {

class PauseMenu;

/// The level's heads-up line: the day and the coins (kept by GameManager), the hunters
/// still to spook and the pause button. buildHud lays it out for wide and tall screens.
class Hud : public Component {
public:
    ComponentRef<TextLabel> huntersLeft;

    /// Hunters not yet spooked: a spooked one still counts for the level until it is
    /// removed, but the player has done with it.
    static int huntersToSpook(const Engine& engine);
    void update() override;
};

/// The HUD's parts, for the scene builder to hand to GameManager.
struct HudParts {
    TextLabel* day = nullptr;
    TextLabel* coins = nullptr;
    PauseMenu* pause = nullptr;
};

/// Builds the HUD and the pause panel under canvas.
HudParts buildHud(Engine& engine, GameObject& canvas);

} // namespace ghost::game

#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/ui/TextLabel.h"

namespace ghost::game {

/// Runs the scene "Menu": the game's name, the current day and the coin total; its buttons
/// start the level or open the shop, and holding the back key leaves the game.
class MenuManager : public Component {
public:
    void start() override;
    void update() override;

    void LoadLevel();
    void Restart();
    void Home();
    void Shop();
    /// Opens the map of days.
    void Map();
    void MoreGames();
    void RateUs() {}
    void ShareClick() {}

    ComponentRef<TextLabel> m_title;
    ComponentRef<TextLabel> CurrentLevelText;
    ComponentRef<TextLabel> TotalCoin;
    std::string MoreGamesURL;
    int32_t CurrentLevel = 0;
};

} // namespace ghost::game

/*
 * Runs the menu's labels and scene changes: the labels are filled once at start, and the button
 * methods load scenes by name.
 */
#include "game/MenuManager.h"

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "game/CoinWallet.h"
#include "game/GameManager.h"
#include "game/LevelData.h"
#include "game/Rounds.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

void MenuManager::start() {
    CurrentLevel = GameManager::storedLevel(engine().preferences());
    if (auto* l = m_title.get()) l->setText(Tarn::TARNLocalization::getString("appname"));
    // Uses the CurrentLevel read above, so the stored level has to be loaded first. A label that
    // was not set is skipped.
    if (auto* l = CurrentLevelText.get()) l->setText(Rounds::title(CurrentLevel, shippedLevels().size()));
    if (auto* l = TotalCoin.get()) l->setText(std::to_string(CoinWallet::count()));
}

void MenuManager::update() {
    if (Input::of(engine()).backHeld()) engine().quit();
}

void MenuManager::LoadLevel() {
    engine().loadScene("Game");
}

void MenuManager::Restart() {
    engine().loadScene("Game");
}

void MenuManager::Home() {
    engine().loadScene("Menu");
}

void MenuManager::Shop() {
    engine().loadScene("Shop");
}

void MenuManager::Map() {
    engine().loadScene("Map");
}

void MenuManager::MoreGames() {
    // With no address set, which is the field's default, the call does nothing.
    if (!MoreGamesURL.empty()) engine().app().openURL(MoreGamesURL);
}

} // namespace ghost::game

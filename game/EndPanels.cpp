/*
 * Builds the win and lose panels from shared helpers: panelObject makes the centred frame, row
 * places a child under the panel's top edge, and line adds an empty label. What a caller needs to
 * fill or bind goes back as pointers in the parts structs, while the labels for stars, coins and
 * times go straight into the WinPanel component. Only the double button gets its handler here.
 * Both builders end by switching the panel off, so it has to be activated to be seen.
 */
#include "game/EndPanels.h"

#include <string>

#include "engine/Engine.h"
#include "engine/render/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "game/Looks.h"
#include "game/Scenes.h"
#include "game/SurvivingInstance.h"
#include "game/WinPanel.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

using Tarn::TARNLocalization;

// Both panels keep one layout for every shape: they fit inside the reference short side.
constexpr float WIN_WIDTH = 640.0f;
// Must hold the lowest row: the menu and shop buttons start at 586 and are 56 high, so they end at
// 642.
constexpr float WIN_HEIGHT = 660.0f;
// The widest rows are 540, which leaves 20 free on each side.
constexpr float LOSE_WIDTH = 580.0f;
// The menu button is the lowest row and ends at 340 + 64 = 404.
constexpr float LOSE_HEIGHT = 440.0f;

// top is the distance from the panel's top edge to the row's own top edge, and x shifts the row
// sideways from the panel's centre line.
UiLayout row(float top, float height, float width, float x = 0.0f) {
    return UiLayout::at({0.5f, 0.0f}, {width, height}, {x, top}, {0.5f, 0.0f});
}

TextLabel& line(Engine& engine, GameObject& parent, const std::string& name, UiLayout layout, float size) {
    auto& object = engine.createObject(name, &parent);
    return looks::label(object, "", layout, size);
}

GameObject& panelObject(Engine& engine, GameObject& canvas, const std::string& name, Vec2 size, Color fill) {
    auto& panel = engine.createObject(name, &canvas);
    auto& rect = looks::panel(panel, UiLayout::at({0.5f, 0.5f}, size), fill, true);
    rect.layer = 40;
    rect.border = Color::hex(0xFFFFFF, 90);
    return panel;
}

} // namespace

WinPanelParts buildWinPanel(Engine& engine, GameObject& canvas) {
    WinPanelParts parts;
    auto& panel =
        panelObject(engine, canvas, "GameWinUI", {WIN_WIDTH, WIN_HEIGHT}, Color::hex(0x2B5B3A, 240));
    parts.panel = &panel;
    auto& reward = panel.addComponent<WinPanel>();
    parts.reward = &reward;

    line(engine, panel, "Heading", row(14, 66, 600), 46.0f).setText(TARNLocalization::getString("win"));
    for (size_t i = 0; i < reward.stars.size(); ++i) {
        auto& star = engine.createObject("Star " + std::to_string(i + 1), &panel);
        // Spreads the stars around the middle one: i = 0, 1, 2 gives x = -84, 0, 84, so stars 68
        // wide stand 16 apart.
        const float x = (static_cast<float>(i) - 1.0f) * 84.0f;
        looks::panel(star, row(84, 68, 68, x), Color::clear()).figureId = "star.off";
        reward.stars[i] = star.ref();
    }
    for (size_t i = 0; i < reward.ruleLines.size(); ++i) {
        // Each rule is as high as the step between rules, 28, so they touch without overlapping;
        // three of them end at 242, just above the coin row at 248.
        auto& rule = line(engine, panel, "Star Rule " + std::to_string(i + 1),
                          row(158 + 28 * static_cast<float>(i), 28, 560), 22.0f);
        reward.ruleLines[i] = refOf(rule);
    }

    // The level's coins on the left roll into the wallet on the right.
    auto& earned = line(engine, panel, "Coins Earned", row(248, 52, 200, -130), 38.0f);
    earned.gameObject().getComponent<UiRect>()->textColor = Color::hex(0xFFE066);
    reward.earned = refOf(earned);
    auto& walletObject = engine.createObject("Wallet", &panel);
    // The earned label covers x -230 to -30 and the wallet 0 to 220, so the two share the row
    // without overlapping.
    reward.wallet = refOf(looks::coinCounter(walletObject, row(248, 52, 220, 110), 38.0f));

    reward.time = refOf(line(engine, panel, "Time", row(306, 30, 560), 24.0f));
    reward.best = refOf(line(engine, panel, "Best", row(336, 30, 560), 22.0f));
    auto& bonus = line(engine, panel, "Bonus", row(370, 30, 560), 24.0f);
    bonus.gameObject().getComponent<UiRect>()->textColor = Color::hex(0xFFE066);
    reward.bonus = refOf(bonus);
    reward.nextGhost = refOf(line(engine, panel, "Next Ghost", row(400, 30, 560), 22.0f));

    auto& doubleButton = looks::buttonObject(panel, "GameWinUI Double",
                                             TARNLocalization::getString("doublecoins"), row(438, 56, 400));
    doubleButton.getComponent<UiRect>()->fill = Color::hex(0xC9862B);
    // Starts hidden although its handler is bound below; until it is activated, its row from 438
    // to 494 stays empty.
    doubleButton.setActive(false);
    reward.doubleButton = doubleButton.ref();
    bind(*doubleButton.getComponent<Button>(), reward, &WinPanel::doubleCoins);

    auto& next = engine.createObject("GameWinUI Primary", &panel);
    // Created without text; the label goes back in parts.next so that the caller can set it.
    parts.next = &looks::button(next, "", row(504, 68, 360));
    looks::mainAction(next);
    parts.nextButton = next.getComponent<Button>();
    auto& menu = engine.createObject("GameWinUI Menu", &panel);
    parts.menu = &looks::button(menu, "", row(586, 56, 176, -92));
    parts.menuButton = menu.getComponent<Button>();
    auto& shop = engine.createObject("GameWinUI Shop", &panel);
    // The shop button gets its text here, so only its Button is handed back. At 176 wide and x 92
    // it leaves a gap of 8 to the menu button at -92.
    looks::button(shop, TARNLocalization::getString("shop"), row(586, 56, 176, 92));
    parts.shopButton = shop.getComponent<Button>();
    // The scope refers to the menu's Button, so this has to follow the creation of that button.
    panel.addComponent<FocusScope>().cancelButton = menu.getComponentRef<Button>();
    panel.setActive(false);
    return parts;
}

LosePanelParts buildLosePanel(Engine& engine, GameObject& canvas) {
    LosePanelParts parts;
    auto& panel =
        panelObject(engine, canvas, "GameOverUI", {LOSE_WIDTH, LOSE_HEIGHT}, Color::hex(0x5B2B2B, 240));
    parts.panel = &panel;
    line(engine, panel, "Heading", row(24, 72, 540), 48.0f).setText(TARNLocalization::getString("lose"));
    // Reason and tip start empty and are handed back, since their text depends on how the level
    // was lost.
    parts.reason = &line(engine, panel, "Lose Reason", row(110, 48, 540), 32.0f);
    parts.reason->gameObject().getComponent<UiRect>()->textColor = Color::hex(0xFFD0C8);
    parts.tip = &line(engine, panel, "Lose Tip", row(164, 64, 540), 22.0f);
    auto& retry = engine.createObject("GameOverUI Primary", &panel);
    parts.retry = &looks::button(retry, "", row(250, 72, 360));
    looks::mainAction(retry);
    parts.retryButton = retry.getComponent<Button>();
    auto& menu = engine.createObject("GameOverUI Menu", &panel);
    parts.menu = &looks::button(menu, "", row(340, 64, 360));
    parts.menuButton = menu.getComponent<Button>();
    panel.addComponent<FocusScope>().cancelButton = menu.getComponentRef<Button>();
    panel.setActive(false);
    return parts;
}

} // namespace ghost::game

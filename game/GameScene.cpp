#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/render/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/EndPanels.h"
#include "game/GameManager.h"
#include "game/GameSounds.h"
#include "game/Hints.h"
#include "game/Hud.h"
#include "game/LevelBuilder.h"
#include "game/LevelData.h"
#include "game/LevelIntro.h"
#include "game/Looks.h"
#include "game/Scenes.h"
#include "game/SurvivingInstance.h"
#include "game/WinPanel.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

void buildGame(Engine& engine) {
    auto& camera = makeTopDownCamera(engine, {14.0f, 14.0f});

    auto& canvas = engine.createObject("HUD");
    HudParts hud = buildHud(engine, canvas);
    Hints::build(engine, canvas, Hints::forLevel(engine.preferences().getInt(GameManager::LEVEL_KEY, 0)));

    WinPanelParts win = buildWinPanel(engine, canvas);
    LosePanelParts over = buildLosePanel(engine, canvas);

    auto& managerObject = engine.createObject("GameManager");
    managerObject.setActive(false);
    auto& fx = managerObject.addComponent<AudioSource>();
    auto& surface = managerObject.addComponent<NavMeshSurface>();
    auto& manager = managerObject.addComponent<GameManager>();
    manager.Level = shippedLevels();
    manager.GameWinUI = win.panel->ref();
    manager.GameOverUI = over.panel->ref();
    manager.currentText = refOf(*hud.day);
    manager.m_continue = refOf(*win.next);
    manager.m_winmenu = refOf(*win.menu);
    manager.m_retry = refOf(*over.retry);
    manager.m_overmenu = refOf(*over.menu);
    manager.winPanel = refOf(*win.reward);
    manager.loseReason = refOf(*over.reason);
    manager.loseTip = refOf(*over.tip);
    manager.TotalCoin = refOf(*hud.coins);
    manager.Fx = refOf(fx);
    manager.boo = GameSounds::boo();
    manager.OhNo = GameSounds::ohNo();
    manager.CollectSound = GameSounds::coinDing();
    manager.meshSurface = refOf(surface);
    bind(*win.nextButton, manager, &GameManager::Restart);
    bind(*win.menuButton, manager, &GameManager::Menu);
    bind(*win.shopButton, manager, &GameManager::Shop);
    bind(*over.retryButton, manager, &GameManager::Restart);
    bind(*over.menuButton, manager, &GameManager::Menu);
    managerObject.setActive(true);

    if (const LevelDef* level = manager.levelDef()) {
        camera.getComponent<CameraFit>()->setArea(level->groundSize);
        LevelIntro::build(engine, canvas, LevelIntro::text(manager.CurrentLevel, *level));
    }
}

} // namespace ghost::game

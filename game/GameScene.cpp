/*
 * Assembles the "Game" scene in code: camera, HUD, hints, end panels, the GameManager and the
 * round panel. The widgets are made first, because the manager receives references to them while
 * its object is inactive. Activating it is the turning point: what follows reads the chosen day
 * and its level from the manager to fit the camera and build the intro. The layout component comes
 * last and arranges the finished scene.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/render/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/TextLabel.h"
#include "game/EndPanels.h"
#include "game/GameManager.h"
#include "game/GameSounds.h"
#include "game/Hints.h"
#include "game/Hud.h"
#include "game/LevelBuilder.h"
#include "game/LevelData.h"
#include "game/LevelIntro.h"
#include "game/LevelLayout.h"
#include "game/Looks.h"
#include "game/RoundMoment.h"
#include "game/Scenes.h"
#include "game/SurvivingInstance.h"
#include "game/WinPanel.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

using Tarn::TARNLocalization;

/// The level's effect sounds never change: made on the first level, shared by every later one.
template <AudioClipPtr (*Make)()> AudioClipPtr levelSound() {
    // Each Make gives its own instantiation and so its own static, which keeps the three sounds
    // apart. The clip outlives the scene, so changing its samples would be heard in later levels
    // too.
    static const AudioClipPtr clip = Make();
    return clip;
}

/// The moment all days are done, over the first day of a later round.
void buildRoundMoment(Engine& engine, GameObject& canvas) {
    // The component stays active to decide at start; only its panel waits hidden.
    auto& holder = engine.createObject("Round Moment", &canvas);
    auto& panel = engine.createObject("Round Panel", &holder);
    auto& rect = looks::panel(panel, UiLayout::at({0.5f, 0.5f}, {600, 400}), Color::hex(0x26314A, 245), true);
    rect.layer = 48;
    rect.border = Color::hex(0xF6E7B0, 200);
    auto& heading = engine.createObject("Round Heading", &panel);
    looks::label(heading, TARNLocalization::getString("all_done"),
                 UiLayout::at({0.5f, 0.0f}, {560, 70}, {0, 28}, {0.5f, 0}), 46.0f)
        .gameObject()
        .getComponent<UiRect>()
        ->textColor = Color::hex(0xF6E7B0);
    auto& body = engine.createObject("Round Body", &panel);
    // The body and the button's caption start blank; RoundMoment gets references to both labels
    // below.
    auto& bodyLabel =
        looks::label(body, "", UiLayout::at({0.5f, 0.0f}, {540, 150}, {0, 110}, {0.5f, 0}), 28.0f);
    auto& start = looks::buttonObject(panel, "Round Start", "",
                                      UiLayout::at({0.5f, 1.0f}, {360, 76}, {0, -32}, {0.5f, 1}));
    looks::mainAction(start);
    auto& moment = holder.addComponent<RoundMoment>();
    moment.panel = panel.ref();
    moment.body = refOf(bodyLabel);
    // Relies on the button's first child carrying the caption's TextLabel; another child put
    // before it would break this line.
    moment.startCaption = refOf(*start.child(0)->getComponent<TextLabel>());
    bind(*start.getComponent<Button>(), moment, &RoundMoment::begin);
    // Hidden only now, and only the panel: the holder with the RoundMoment has to stay active for
    // its start to run.
    panel.setActive(false);
}

} // namespace

void buildGame(Engine& engine) {
    auto& camera = makeTopDownCamera(engine, {14.0f, 14.0f});

    auto& canvas = engine.createObject("HUD");
    HudParts hud = buildHud(engine, canvas);
    // The hints follow the stored level, not a replayed one: replaying day 0 with day 5 stored
    // queues the light hint alone.
    Hints& hints =
        Hints::buildForLevel(engine, canvas, engine.preferences().getInt(GameManager::LEVEL_KEY, 0));

    WinPanelParts win = buildWinPanel(engine, canvas);
    LosePanelParts over = buildLosePanel(engine, canvas);

    auto& managerObject = engine.createObject("GameManager");
    // Must come before the components are added. awake reads Level and the label references, so on
    // an active object it could run while they are still unset.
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
    manager.boo = levelSound<&GameSounds::boo>();
    manager.OhNo = levelSound<&GameSounds::ohNo>();
    manager.CollectSound = levelSound<&GameSounds::coinDing>();
    manager.meshSurface = refOf(surface);
    // Next and Retry share one handler, because the stored level already tells a won day from a
    // lost one when the scene reloads.
    bind(*win.nextButton, manager, &GameManager::Restart);
    bind(*win.menuButton, manager, &GameManager::Menu);
    bind(*win.shopButton, manager, &GameManager::Shop);
    bind(*over.retryButton, manager, &GameManager::Restart);
    bind(*over.menuButton, manager, &GameManager::Menu);
    // Wakes the manager with its fields filled. The lines below depend on this, as CurrentLevel
    // holds its default of 0 until awake has chosen the day.
    managerObject.setActive(true);
    buildRoundMoment(engine, canvas);

    // With no levels there is no intro, and the camera keeps the area it was created with.
    if (const LevelDef* level = manager.levelDef()) {
        camera.getComponent<CameraFit>()->setArea(level->groundSize);
        LevelIntro::build(engine, canvas, LevelIntro::text(manager.CurrentLevel, *level));
    }
    // Added last, so it lays out with the level's area and its hints in place.
    auto& layout = canvas.addComponent<LevelLayout>();
    layout.camera = camera.ref();
    layout.hints = refOf(hints);
    layout.layOut();
}

} // namespace ghost::game

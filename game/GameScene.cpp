#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/render/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/TextLabel.h"
#include "game/GameManager.h"
#include "game/GameSounds.h"
#include "game/Hints.h"
#include "game/Hud.h"
#include "game/LevelBuilder.h"
#include "game/LevelData.h"
#include "game/LevelLayout.h"
#include "game/Looks.h"
#include "game/RoundMoment.h"
#include "game/Scenes.h"
#include "game/SurvivingInstance.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

using Tarn::TARNLocalization;

/// The level's effect sounds never change: made on the first level, shared by every later one.
template <AudioClipPtr (*Make)()> AudioClipPtr levelSound() {
    static const AudioClipPtr clip = Make();
    return clip;
}

struct EndPanel {
    GameObject* panel;
    TextLabel* first;
    TextLabel* second;
    Button* firstButton;
    Button* secondButton;
};

EndPanel endPanel(Engine& engine, GameObject& canvas, const std::string& name, const std::string& heading,
                  Color fill) {
    auto& panel = engine.createObject(name, &canvas);
    auto& rect = looks::panel(panel, UiLayout::at({0.5f, 0.5f}, {520, 380}), fill, true);
    rect.layer = 40;
    auto& title = engine.createObject("Heading", &panel);
    looks::label(title, heading, UiLayout::at({0.5f, 0.0f}, {480, 80}, {0, 70}), 48.0f);
    auto& first = engine.createObject(name + " Primary", &panel);
    auto& firstCaption = looks::button(first, "", UiLayout::at({0.5f, 0.0f}, {360, 72}, {0, 180}));
    // Next after a win, Retry after a loss.
    looks::mainAction(first);
    auto& second = engine.createObject(name + " Menu", &panel);
    auto& secondCaption = looks::button(second, "", UiLayout::at({0.5f, 0.0f}, {360, 64}, {0, 270}));
    panel.addComponent<FocusScope>().cancelButton = second.getComponentRef<Button>();
    return {&panel, &firstCaption, &secondCaption, first.getComponent<Button>(),
            second.getComponent<Button>()};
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
    auto& bodyLabel =
        looks::label(body, "", UiLayout::at({0.5f, 0.0f}, {540, 150}, {0, 110}, {0.5f, 0}), 28.0f);
    auto& start = looks::buttonObject(panel, "Round Start", "",
                                      UiLayout::at({0.5f, 1.0f}, {360, 76}, {0, -32}, {0.5f, 1}));
    looks::mainAction(start);
    auto& moment = holder.addComponent<RoundMoment>();
    moment.panel = panel.ref();
    moment.body = refOf(bodyLabel);
    moment.startCaption = refOf(*start.child(0)->getComponent<TextLabel>());
    bind(*start.getComponent<Button>(), moment, &RoundMoment::begin);
    panel.setActive(false);
}

} // namespace

void buildGame(Engine& engine) {
    auto& camera = makeTopDownCamera(engine, {14.0f, 14.0f});

    auto& canvas = engine.createObject("HUD");
    HudParts hud = buildHud(engine, canvas);
    Hints& hints =
        Hints::buildForLevel(engine, canvas, engine.preferences().getInt(GameManager::LEVEL_KEY, 0));

    EndPanel win =
        endPanel(engine, canvas, "GameWinUI", TARNLocalization::getString("win"), Color::hex(0x2B5B3A, 235));
    auto& shop = engine.createObject("GameWinUI Shop", win.panel);
    looks::button(shop, TARNLocalization::getString("shop"), UiLayout::at({0.5f, 0.0f}, {360, 64}, {0, 350}));
    win.panel->getComponent<UiRect>()->landscape.size = {520, 460};
    EndPanel over = endPanel(engine, canvas, "GameOverUI", TARNLocalization::getString("lose"),
                             Color::hex(0x5B2B2B, 235));
    win.panel->setActive(false);
    over.panel->setActive(false);

    auto& managerObject = engine.createObject("GameManager");
    managerObject.setActive(false);
    auto& fx = managerObject.addComponent<AudioSource>();
    auto& surface = managerObject.addComponent<NavMeshSurface>();
    auto& manager = managerObject.addComponent<GameManager>();
    manager.Level = shippedLevels();
    manager.GameWinUI = win.panel->ref();
    manager.GameOverUI = over.panel->ref();
    manager.currentText = refOf(*hud.day);
    manager.m_continue = refOf(*win.first);
    manager.m_winmenu = refOf(*win.second);
    manager.m_retry = refOf(*over.first);
    manager.m_overmenu = refOf(*over.second);
    manager.TotalCoin = refOf(*hud.coins);
    manager.Fx = refOf(fx);
    manager.boo = levelSound<&GameSounds::boo>();
    manager.OhNo = levelSound<&GameSounds::ohNo>();
    manager.CollectSound = levelSound<&GameSounds::coinDing>();
    manager.meshSurface = refOf(surface);
    bind(*win.firstButton, manager, &GameManager::Restart);
    bind(*win.secondButton, manager, &GameManager::Menu);
    bind(*shop.getComponent<Button>(), manager, &GameManager::Shop);
    bind(*over.firstButton, manager, &GameManager::Restart);
    bind(*over.secondButton, manager, &GameManager::Menu);
    managerObject.setActive(true);
    buildRoundMoment(engine, canvas);

    if (!manager.Level.empty())
        camera.getComponent<CameraFit>()->setArea(manager.Level[manager.templateIndex()].groundSize);
    // Added last, so it lays out with the level's area and its hints in place.
    auto& layout = canvas.addComponent<LevelLayout>();
    layout.camera = camera.ref();
    layout.hints = refOf(hints);
    layout.layOut();
}

} // namespace ghost::game

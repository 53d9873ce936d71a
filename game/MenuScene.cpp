/*
 * Builds the menu scene from the "menu" scene data and the shipped characters. The canvas stays
 * inactive while its labels, buttons and panels are created and wired to MenuManager, and is
 * activated near the end. The about, consent and settings panels are children of that canvas, and
 * the about panel needs the consent panel linked to it after both exist. Handlers written here
 * hold object references and check them on each click, so they do nothing once the target is gone.
 */
#include "engine/render/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/TextLabel.h"
#include "game/CharacterData.h"
#include "game/CharacterManager.h"
#include "game/ConsentPanel.h"
#include "game/Looks.h"
#include "game/MenuManager.h"
#include "game/SceneData.h"
#include "game/Scenes.h"
#include "game/SettingsPanel.h"
#include "game/SoundSwitch.h"
#include "game/SurvivingInstance.h"
#include "sdk/TARNLocalization.h"
#include "sdk/TarnAbout.h"
#include "sdk/TarnConsent.h"
#include "sdk/TarnShare.h"

namespace ghost::game {

namespace {

using Tarn::TARNLocalization;

/// The about panel, hidden until the about button opens it.
GameObject& buildAbout(Engine& engine, GameObject& canvas, const SceneData& data) {
    auto& panel = engine.createObject("About", &canvas);
    panel.setActive(false);
    // The last argument makes the panel block the pointer, so that a click on it does not reach
    // the menu's buttons behind.
    auto& rect = looks::panel(panel, UiLayout::at({0.5f, 0.5f}, {560, 640}), Color::hex(0x26314A, 240), true);
    rect.layer = 50;
    rect.border = Color::hex(0xFFFFFF, 160);

    auto& name = engine.createObject("App Name", &panel);
    auto& nameLabel = looks::label(name, "", UiLayout::at({0.5f, 0.0f}, {500, 70}, {0, 60}), 40.0f);
    auto& version = engine.createObject("App Version", &panel);
    auto& versionLabel = looks::label(version, "", UiLayout::at({0.5f, 0.0f}, {500, 40}, {0, 120}), 24.0f);

    // The button rows step by 80, which is 64 for the button and 16 between. Another row after
    // Close would come at 610 in a panel 640 high, so the panel would have to grow too.
    auto& privacy =
        looks::buttonObject(panel, "Privacy", "", UiLayout::at({0.5f, 0.0f}, {360, 64}, {0, 210}));
    auto& privacyOptions =
        looks::buttonObject(panel, "Privacy Options", "", UiLayout::at({0.5f, 0.0f}, {360, 64}, {0, 290}));
    auto& feedback =
        looks::buttonObject(panel, "Feedback", "", UiLayout::at({0.5f, 0.0f}, {360, 64}, {0, 370}));
    auto& share = looks::buttonObject(panel, "Share", TARNLocalization::getString("Share"),
                                      UiLayout::at({0.5f, 0.0f}, {360, 64}, {0, 450}));
    share.addComponent<Tarn::TarnShare>();
    auto& close = looks::buttonObject(panel, "Close", TARNLocalization::getString("Close"),
                                      UiLayout::at({0.5f, 0.0f}, {360, 64}, {0, 530}));

    // TarnAbout works on the controls through these references; the name, version, privacy,
    // options and feedback texts are left blank above, while Share and Close already have their
    // captions.
    auto& about = panel.addComponent<Tarn::TarnAbout>();
    about.shareButton = refOf(*share.getComponent<Button>());
    about.privacyButton = refOf(*privacy.getComponent<Button>());
    about.feedbackButton = refOf(*feedback.getComponent<Button>());
    about.closeButton = refOf(*close.getComponent<Button>());
    about.appNameText = refOf(nameLabel);
    about.appVersionText = refOf(versionLabel);
    about.privacyOptionsButton = refOf(*privacyOptions.getComponent<Button>());
    // Names Close as the scope's cancel button, so cancelling and clicking Close take the same way
    // out.
    panel.addComponent<FocusScope>().cancelButton = close.getComponentRef<Button>();
    std::string privacyUrl = data.getString("privacyURL", "");
    // A blank privacy address is passed as no value instead of as an empty text, which keeps the
    // two cases apart for TarnAbout.
    about.setAboutParam(TARNLocalization::getString("appname"), data.getString("shareBody", ""),
                        privacyUrl.empty() ? Tarn::OptString() : Tarn::OptString(privacyUrl), std::nullopt);
    return panel;
}

/// The chosen ghost stands beside the buttons; an index past the list shows the first one.
void chosenGhost(Engine& engine, GameObject& canvas) {
    const auto& list = shippedCharacters();
    if (list.empty()) return;
    const int chosen = CharacterManager::CurrentCharacterIndex();
    // With 5 characters, index 4 is used as it is, while 5 or -1 gives entry 0. That entry exists,
    // because an empty list has already returned.
    const CharacterDef& def =
        list[chosen >= 0 && static_cast<size_t>(chosen) < list.size() ? static_cast<size_t>(chosen) : 0];
    auto& ghost = engine.createObject("Menu Ghost", &canvas);
    // The rect's fill is clear, so only the figure shows, and the character's colour is handed
    // over as the text colour.
    auto& rect = looks::panel(ghost, UiLayout::at({0.5f, 0.5f}, {180, 180}, {-290, 40}), Color::clear());
    looks::portrait(ghost, UiLayout::at({0.5f, 0.5f}, {150, 150}, {-272, 0}));
    rect.figureId = def.look.empty() ? std::string("ghost") : def.look;
    rect.textColor = looks::parseColor(def.color);
}

} // namespace

void buildMenu(Engine& engine) {
    SceneData data = SceneData::load("menu");
    makeTopDownCamera(engine, {10.0f, 10.0f});

    auto& characters = engine.createObject("CharacterManager");
    characters.addComponent<CharacterManager>(shippedCharacters());

    auto& canvas = engine.createObject("Menu");
    // MenuManager::start writes its texts through references that are set further down and skips
    // those that are unset, so activating the canvas earlier could leave labels blank.
    canvas.setActive(false);
    looks::panel(canvas, UiLayout::fill(), Color::hex(0x1B2233));

    auto& title = engine.createObject("Title", &canvas);
    auto& titleLabel = looks::label(title, "", UiLayout::at({0.5f, 0.2f}, {520, 100}), 72.0f);
    auto& day = engine.createObject("Day", &canvas);
    auto& dayLabel = looks::label(day, "", UiLayout::at({0.5f, 0.32f}, {480, 60}), 40.0f);
    auto& coins = engine.createObject("Coins", &canvas);
    auto& coinLabel =
        looks::coinCounter(coins, UiLayout::at({1.0f, 0.0f}, {170, 60}, {-24, 24}, {1, 0}), 34.0f);

    auto& play = looks::buttonObject(canvas, "Play", TARNLocalization::getString("play"),
                                     UiLayout::at({0.5f, 0.5f}, {320, 84}));
    looks::mainAction(play);
    auto& shop = looks::buttonObject(canvas, "Shop", TARNLocalization::getString("shop"),
                                     UiLayout::at({0.5f, 0.5f}, {320, 72}, {0, 104}));
    auto& days = looks::buttonObject(canvas, "Days", TARNLocalization::getString("days"),
                                     UiLayout::at({0.5f, 0.5f}, {320, 72}, {0, 192}));
    chosenGhost(engine, canvas);
    auto& aboutButton = looks::buttonObject(canvas, "About Button", TARNLocalization::getString("About"),
                                            UiLayout::at({0.0f, 1.0f}, {200, 64}, {24, -24}, {0, 1}));
    auto& sound = looks::buttonObject(canvas, "Sound", TARNLocalization::getString("sound"),
                                      UiLayout::at({1.0f, 1.0f}, {200, 64}, {-24, -24}, {1, 1}));
    auto soundSwitch = refOf(sound.addComponent<SoundSwitch>());
    // Asks the switch for its state on every call and keeps no copy, so the icon cannot drift from
    // it.
    auto showSound = [soundSwitch] {
        if (auto* s = soundSwitch.get())
            s->gameObject().getComponent<UiRect>()->figureId = s->isOn() ? "sound_on" : "sound_off";
    };

    GameObject& about = buildAbout(engine, canvas, data);
    GameObject& consent = buildConsentPanel(engine, canvas, data.getString("privacyURL", ""));
    // Linked here because buildAbout ran before the consent panel existed. It has to be done
    // before the about button can open the panel.
    about.getComponent<Tarn::TarnAbout>()->consentPanel = refOf(*consent.getComponent<Tarn::TarnConsent>());
    aboutButton.getComponent<Button>()->addClickHandler([ref = about.ref()] {
        if (auto* panel = ref.get()) panel->setActive(true);
    });

    // The buttons are bound to this component's methods, so it is added only after they exist and
    // before the canvas is activated.
    auto& menu = canvas.addComponent<MenuManager>();
    menu.m_title = refOf(titleLabel);
    menu.CurrentLevelText = refOf(dayLabel);
    menu.TotalCoin = refOf(coinLabel);
    menu.MoreGamesURL = data.getString("MoreGamesURL", "");
    bind(*play.getComponent<Button>(), menu, &MenuManager::LoadLevel);
    bind(*shop.getComponent<Button>(), menu, &MenuManager::Shop);
    bind(*days.getComponent<Button>(), menu, &MenuManager::Map);
    auto& settingsButton =
        looks::buttonObject(canvas, "Settings Button", TARNLocalization::getString("settings"),
                            UiLayout::at({0.5f, 1.0f}, {200, 64}, {0, -24}, {0.5f, 1}));
    GameObject& settings = SettingsPanel::build(engine, canvas);
    // Both lookups are dereferenced unchecked: the object that SettingsPanel::build returns must
    // itself carry the SettingsPanel.
    bind(*settingsButton.getComponent<Button>(), *settings.getComponent<SettingsPanel>(),
         &SettingsPanel::open);
    // Unlike the about panel's scope, this one names no cancel button; leaving the game is left to
    // MenuManager, which watches for the back key being held.
    canvas.addComponent<FocusScope>();
    canvas.setActive(true);
    // The switch wires its own toggle when the menu becomes active; the icon follows it only
    // from here, so that it shows the state after the toggle, not before.
    sound.getComponent<Button>()->addClickHandler(showSound);
    // Sets the icon for the state the menu opens with, since the handler above runs only on a
    // click.
    showSound();
}

} // namespace ghost::game

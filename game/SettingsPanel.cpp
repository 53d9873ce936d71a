/*
 * Builds the settings panel and carries out its buttons. build() lays out the objects, hands the
 * captions to the component and binds the clicks; the switches then change the live state and
 * refresh() rewrites the captions from it. Changing the language or resetting progress loads the
 * scene "Menu" again, and g_reopen carries over that load whether the new panel comes up open.
 * Sound and language choices go to the preference store, from which the two applyStored functions
 * put them into effect.
 */
#include "game/SettingsPanel.h"

#include <string>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/ProcessState.h"
#include "engine/audio/Audio.h"
#include "engine/render/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Fullscreen.h"
#include "engine/ui/UiRect.h"
#include "game/Looks.h"
#include "game/Progress.h"
#include "game/Scenes.h"
#include "game/SurvivingInstance.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

using Tarn::TARNLocalization;

/// A menu rebuilt for a new language opens with the panel up, where the player was.
bool g_reopen = [] {
    // The initialiser doubles as the hook's registration, which thus happens once. The hook drops
    // a pending reopen when the process state is reset, as the flag outlives any scene.
    ProcessState::addResetHook("game.settings", [] { g_reopen = false; });
    return false;
}();

std::string onOff(const std::string& what, bool on) {
    return TARNLocalization::getString(what) + ": " + TARNLocalization::getString(on ? "on" : "off");
}

void setCaption(const ComponentRef<TextLabel>& caption, std::string text) {
    if (auto* c = caption.get()) c->setText(std::move(text));
}

} // namespace

void SettingsPanel::applyStoredSound(PreferenceStore& store) {
    // With nothing stored, music and effects are both on; any value but 0 counts as on.
    Audio::setMusicOn(store.getInt(MUSIC_KEY, 1) != 0);
    Audio::setEffectsOn(store.getInt(EFFECTS_KEY, 1) != 0);
}

void SettingsPanel::applyStoredLanguage(Engine& engine) {
    const auto stored = engine.preferences().getString(LANGUAGE_KEY);
    // Without a stored choice the system's language stays in force.
    if (!stored || stored->empty()) return;
    if (*stored != "en" && *stored != "zh") {
        Log::warning("game: the stored language " + *stored + " is neither en nor zh; the system's stays");
        return;
    }
    engine.app().setSystemLanguage(*stored == "zh" ? SystemLanguage::Chinese : SystemLanguage::English);
    // The texts choose their column on first use; from here on they use the stored one.
    TARNLocalization::resetState();
}

// The switch rows are built with empty captions. This fills them for a panel that becomes active
// without open(), as after a language switch.
void SettingsPanel::start() {
    refresh();
}

void SettingsPanel::open() {
    // The states may have changed while the panel was closed, so the captions are renewed before
    // it shows.
    refresh();
    gameObject().setActive(true);
}

void SettingsPanel::close() {
    // Closing the panel leaves the question's own active flag as it is; without this line an open
    // question would be back at the next open().
    if (auto* c = confirm.get()) c->setActive(false);
    gameObject().setActive(false);
}

bool SettingsPanel::isOpen() const {
    return gameObject().activeSelf();
}

// Reads the live state rather than the stored values, so it must run after a change has been
// applied.
void SettingsPanel::refresh() {
    setCaption(musicCaption, onOff("music", Audio::musicOn()));
    setCaption(effectsCaption, onOff("effects", Audio::effectsOn()));
    setCaption(languageCaption,
               TARNLocalization::getString("language") + ": " + TARNLocalization::getString("language_name"));
    setCaption(fullscreenCaption, onOff("fullscreen", Fullscreen::isOn()));
}

void SettingsPanel::toggleMusic() {
    const bool on = !Audio::musicOn();
    Audio::setMusicOn(on);
    engine().preferences().setInt(MUSIC_KEY, on ? 1 : 0);
    refresh();
}

void SettingsPanel::toggleEffects() {
    const bool on = !Audio::effectsOn();
    Audio::setEffectsOn(on);
    engine().preferences().setInt(EFFECTS_KEY, on ? 1 : 0);
    refresh();
}

void SettingsPanel::switchLanguage() {
    const bool chinese = TARNLocalization::CurrentLanguage() == TARNLocalization::STRING_CHINESE;
    // Stored first, because applyStoredLanguage reads the choice back from the preferences.
    engine().preferences().setString(LANGUAGE_KEY, chinese ? "en" : "zh");
    applyStoredLanguage(engine());
    // Has to be set before the load, since build() reads it when the new menu makes its panel.
    g_reopen = true;
    engine().loadScene("Menu");
}

// Unlike the sound switches, this writes nothing to the preferences here.
void SettingsPanel::toggleFullscreen() {
    Fullscreen::set(!Fullscreen::isOn());
    refresh();
}

void SettingsPanel::askReset() {
    if (auto* c = confirm.get()) c->setActive(true);
}

void SettingsPanel::cancelReset() {
    if (auto* c = confirm.get()) c->setActive(false);
}

void SettingsPanel::confirmReset() {
    // Wiped before the load, so the new menu is built from the emptied store.
    Progress::reset(engine().preferences());
    g_reopen = false;
    engine().loadScene("Menu");
}

GameObject& SettingsPanel::build(Engine& engine, GameObject& canvas) {
    auto& panel = engine.createObject("Settings", &canvas);
    panel.setActive(false);
    auto& rect = looks::panel(panel, UiLayout::at({0.5f, 0.5f}, {560, 560}), Color::hex(0x26314A, 240), true);
    rect.layer = 50;
    rect.border = Color::hex(0xFFFFFF, 160);
    auto& heading = engine.createObject("Settings Heading", &panel);
    looks::label(heading, TARNLocalization::getString("settings"),
                 UiLayout::at({0.5f, 0.0f}, {500, 64}, {0, 20}, {0.5f, 0}), 40.0f);

    // Rows are 62 high and start 74 apart, which leaves gaps of 12. The last, index 5, starts at
    // 92 + 370 = 462 and ends at 524 of the panel's 560; a further row would run over the edge.
    auto row = [&](const char* name, float index) -> GameObject& {
        return looks::buttonObject(
            panel, name, "", UiLayout::at({0.5f, 0.0f}, {400, 62}, {0, 92.0f + 74.0f * index}, {0.5f, 0}));
    };
    auto& music = row("Music", 0.0f);
    auto& effects = row("Effects", 1.0f);
    auto& language = row("Language", 2.0f);
    auto& fullscreen = row("Fullscreen", 3.0f);
    auto& reset = row("Reset Progress", 4.0f);
    auto& close = row("Settings Close", 5.0f);
    // Finds the label by name: the child must be called, for example, "Music caption" and carry a
    // TextLabel. A change to the naming in looks::buttonObject has to be followed here.
    auto caption = [](GameObject& button) {
        return refOf(*button.findChild(button.name() + " caption")->getComponent<TextLabel>());
    };
    // These two captions are set once and left out of refresh(); a new language reaches them
    // because the whole panel is built again.
    setCaption(caption(reset), TARNLocalization::getString("reset_progress"));
    setCaption(caption(close), TARNLocalization::getString("Close"));

    // Over the panel, so the question is all a player can answer; Cancel is where the
    // focus starts, so a stray Enter keeps the progress.
    auto& confirm = engine.createObject("Reset Confirm", &panel);
    auto& confirmRect =
        looks::panel(confirm, UiLayout::at({0.5f, 0.5f}, {500, 300}), Color::hex(0x3A2638, 250), true);
    confirmRect.layer = 10;
    confirmRect.border = Color::hex(0xFF5A5F, 220);
    auto& question = engine.createObject("Reset Question", &confirm);
    looks::label(question, TARNLocalization::getString("reset_question"),
                 UiLayout::at({0.5f, 0.0f}, {440, 120}, {0, 24}, {0.5f, 0}), 28.0f);
    auto& yes = looks::buttonObject(confirm, "Reset Yes", TARNLocalization::getString("reset_yes"),
                                    UiLayout::at({0.5f, 1.0f}, {200, 64}, {-110, -32}, {0.5f, 1}));
    yes.getComponent<UiRect>()->fill = Color::hex(0xFF5A5F);
    auto& no = looks::buttonObject(confirm, "Reset Cancel", TARNLocalization::getString("cancel"),
                                   UiLayout::at({0.5f, 1.0f}, {200, 64}, {110, -32}, {0.5f, 1}));
    auto& confirmScope = confirm.addComponent<FocusScope>();
    confirmScope.cancelButton = no.getComponentRef<Button>();
    confirmScope.firstFocus = no.getComponentRef<Button>();
    confirm.setActive(false);

    // Added once the rows and the question exist, as it takes references to them. The handlers
    // bound below hold a reference to this component and do nothing once it is gone.
    auto& settings = panel.addComponent<SettingsPanel>();
    settings.musicCaption = caption(music);
    settings.effectsCaption = caption(effects);
    settings.languageCaption = caption(language);
    settings.fullscreenCaption = caption(fullscreen);
    settings.confirm = confirm.ref();
    bind(*music.getComponent<Button>(), settings, &SettingsPanel::toggleMusic);
    bind(*effects.getComponent<Button>(), settings, &SettingsPanel::toggleEffects);
    bind(*language.getComponent<Button>(), settings, &SettingsPanel::switchLanguage);
    bind(*fullscreen.getComponent<Button>(), settings, &SettingsPanel::toggleFullscreen);
    bind(*reset.getComponent<Button>(), settings, &SettingsPanel::askReset);
    bind(*close.getComponent<Button>(), settings, &SettingsPanel::close);
    bind(*yes.getComponent<Button>(), settings, &SettingsPanel::confirmReset);
    bind(*no.getComponent<Button>(), settings, &SettingsPanel::cancelReset);
    auto& scope = panel.addComponent<FocusScope>();
    scope.cancelButton = close.getComponentRef<Button>();
    // The flag is used up here, so only the first panel built after a language switch opens by
    // itself. Activation comes last, when captions and clicks are in place.
    if (g_reopen) {
        g_reopen = false;
        panel.setActive(true);
    }
    return panel;
}

} // namespace ghost::game

#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/TextLabel.h"

namespace ghost {
class Engine;
class PreferenceStore;
} // namespace ghost

namespace ghost::game {

/// The settings panel of the menu: music and effects each on or off (under the sound
/// switch, which stays the one switch the game's events follow), the language (English,
/// Chinese), fullscreen, and a reset of the progress behind a confirmation. Choices are kept
/// in the preference store and put in force at once; a new language relabels the menu by
/// building it again, with the panel open. Sits on the panel's object in the scene "Menu".
class SettingsPanel : public Component {
public:
    static constexpr const char* MUSIC_KEY = "music_on";     ///< 1 on (default), 0 off
    static constexpr const char* EFFECTS_KEY = "effects_on"; ///< 1 on (default), 0 off
    /// "en" or "zh"; absent: the system's language.
    static constexpr const char* LANGUAGE_KEY = "language";

    ComponentRef<TextLabel> musicCaption;
    ComponentRef<TextLabel> effectsCaption;
    ComponentRef<TextLabel> languageCaption;
    ComponentRef<TextLabel> fullscreenCaption;
    /// The reset's confirmation, a panel over this one; the builder keeps it inactive.
    ObjectRef confirm;

    void open();
    void close();
    bool isOpen() const;
    void toggleMusic();
    void toggleEffects();
    /// English to Chinese and back; the menu is built again in the new language.
    void switchLanguage();
    void toggleFullscreen();
    void askReset();
    void cancelReset();
    /// Wipes the progress (Progress::reset) and builds the menu again on day 1.
    void confirmReset();

    void start() override;

    /// Puts the stored music and effects choices in force (at start-up, before any panel).
    static void applyStoredSound(PreferenceStore& store);
    /// Puts the stored language in force, when one was chosen in the game; a stored value
    /// other than "en" or "zh" is one warning line and the system's language stays.
    static void applyStoredLanguage(Engine& engine);
    /// Builds the panel, hidden, under canvas; returns its object.
    static GameObject& build(Engine& engine, GameObject& canvas);

private:
    void refresh();
};

} // namespace ghost::game

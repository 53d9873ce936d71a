#pragma once

#include "engine/Component.h"

namespace ghost {
class PreferenceStore;
}

namespace ghost::game {

/// The sound on/off switch of the menu. Keeps the preference "sound_on" (1 on, 0 off,
/// default on) and sets the master volume to 1 or 0 to match. When its object has a
/// Button, a click toggles it. Main thread only.
class SoundSwitch final : public Component {
public:
    static constexpr const char* PREFERENCE_KEY = "sound_on";

    bool isOn() const { return m_on; }
    /// Stores the choice and applies it to the master volume.
    void setOn(bool on);
    void toggle() { setOn(!m_on); }

    /// Reads the stored choice and applies it to the master volume (at start-up, before any
    /// switch exists). A stored value other than 0 or 1 counts as on (one warning line).
    static bool applyStored(PreferenceStore& store);

    void awake() override;

private:
    bool m_on = true;
};

} // namespace ghost::game

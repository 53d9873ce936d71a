/*
 * Turns the stored sound preference into a master volume of 1 or 0, through applyStored() at
 * start-up and in awake(), and through setOn() on each toggle.
 */
#include "game/SoundSwitch.h"

#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Button.h"

namespace ghost::game {

bool SoundSwitch::applyStored(PreferenceStore& store) {
    int32_t stored = store.getInt(PREFERENCE_KEY, 1);
    if (stored != 0 && stored != 1) {
        Log::warning("kit: the sound switch's stored sound_on " + std::to_string(stored) +
                     " is neither 0 nor 1, sound stays on");
    }
    // Tested against 0, so a stray 7 counts as on; it stays in the store until setOn() overwrites
    // it.
    bool on = stored != 0;
    Audio::setMasterVolume(on ? 1.0f : 0.0f);
    return on;
}

void SoundSwitch::awake() {
    m_on = applyStored(engine().preferences());
    if (auto* button = gameObject().getComponent<Button>()) {
        // Weak, so a click after the switch is gone does nothing.
        std::weak_ptr<Component> self = weak_from_this();
        button->addClickHandler([self] {
            if (auto s = self.lock()) static_cast<SoundSwitch&>(*s).toggle();
        });
    }
}

void SoundSwitch::setOn(bool on) {
    m_on = on;
    engine().preferences().setInt(PREFERENCE_KEY, on ? 1 : 0);
    Audio::setMasterVolume(on ? 1.0f : 0.0f);
}

} // namespace ghost::game

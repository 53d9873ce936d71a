#pragma once

#include <string>
#include <vector>

namespace ghost {
class PreferenceStore;
}

namespace ghost::game {

/// The player's progress in the preference store, as a reset from the settings panel wipes
/// it: the day, the coins, the unlocked and chosen ghosts and the hints seen. Settings (sound,
/// music, effects, language, the window) and the SDK's own keys are not progress and stay.
class Progress {
public:
    /// Every key that holds progress.
    static std::vector<std::string> keys();
    /// Deletes them all and flushes, so a crash right after cannot bring them back.
    static void reset(PreferenceStore& store);
};

} // namespace ghost::game

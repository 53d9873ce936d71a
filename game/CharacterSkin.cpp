/*
 * Reads the stored character index when a level starts and switches on the matching model, falling
 * back to index 0 when the stored index names no model.
 */
#include "game/CharacterSkin.h"

#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "game/CharacterManager.h"

namespace ghost::game {

void CharacterSkin::start() {
    int index = engine().preferences().getInt(CharacterManager::CURRENT_CHARACTER_KEY, 0);
    Log::message("CharacterSkin CurrentChar " + std::to_string(index));
    if (index < 0 || index >= static_cast<int>(Characters.size()) ||
        !Characters[static_cast<size_t>(index)]) {
        Log::warning("CharacterSkin no model for CurrentChar " + std::to_string(index) +
                     "; wearing the first");
        index = 0;
    }
    // Without a first model nothing is switched on and m_worn stays -1.
    if (Characters.empty() || !Characters[0]) return;
    Characters[static_cast<size_t>(index)]->setActive(true);
    m_worn = index;
}

} // namespace ghost::game

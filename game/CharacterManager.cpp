/*
 * Keeps the first manager alive across scene loads and stores the chosen character's index in the
 * preferences.
 */
#include "game/CharacterManager.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "game/SurvivingInstance.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

ComponentRef<CharacterManager> CharacterManager::Instance;

void CharacterManager::awake() {
    m_duplicate = !claimInstance(Instance, *this, "game.CharacterManager");
    if (!m_duplicate) engine().dontDestroyOnLoad(gameObject());
}

void CharacterManager::start() {
    if (m_duplicate) return;
    if (auto* title = m_title.get()) title->setText(Tarn::TARNLocalization::getString("selectchar"));
}

// Works without an Instance, as it goes through the current engine. The index comes back as
// stored, so a caller with a shorter list has to clamp it, as CharacterScroller does.
int CharacterManager::CurrentCharacterIndex() {
    return Engine::current().preferences().getInt(CURRENT_CHARACTER_KEY, 0);
}

void CharacterManager::setCurrentCharacterIndex(int index) {
    auto& prefs = Engine::current().preferences();
    prefs.setInt(CURRENT_CHARACTER_KEY, index);
    prefs.flush();
}

} // namespace ghost::game

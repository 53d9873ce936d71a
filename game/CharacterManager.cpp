#include "game/CharacterManager.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ProcessState.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

ComponentRef<CharacterManager> CharacterManager::Instance;

void CharacterManager::awake() {
    ProcessState::addResetHook("game.CharacterManager", [] { CharacterManager::Instance.reset(); });
    if (Instance && Instance.get() != this) {
        m_duplicate = true;
        engine().destroy(gameObject());
        return;
    }
    Instance = ComponentRef<CharacterManager>(std::static_pointer_cast<CharacterManager>(shared_from_this()));
    engine().dontDestroyOnLoad(gameObject());
}

void CharacterManager::start() {
    if (m_duplicate) return;
    if (auto* title = m_title.get()) title->setText(Tarn::TARNLocalization::getString("selectchar"));
}

int CharacterManager::CurrentCharacterIndex() {
    return Engine::current().preferences().getInt(CURRENT_CHARACTER_KEY, 0);
}

void CharacterManager::setCurrentCharacterIndex(int index) {
    auto& prefs = Engine::current().preferences();
    prefs.setInt(CURRENT_CHARACTER_KEY, index);
    prefs.flush();
}

} // namespace ghost::game

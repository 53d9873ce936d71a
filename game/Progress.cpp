#include "game/Progress.h"

#include <algorithm>
#include <cctype>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "game/CharacterData.h"
#include "game/CharacterManager.h"
#include "game/CoinWallet.h"
#include "game/GameManager.h"
#include "game/Hints.h"

namespace ghost::game {

std::vector<std::string> Progress::keys() {
    std::vector<std::string> out{GameManager::LEVEL_KEY, CoinWallet::PREFERENCE_KEY,
                                 CharacterManager::CURRENT_CHARACTER_KEY};
    for (const CharacterDef& def : shippedCharacters()) {
        std::string key = def.name;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        out.push_back(key);
    }
    for (const std::string& id : Hints::allIds())
        out.push_back(Hints::KEY_PREFIX + id);
    out.emplace_back(Hints::CAUGHT_KEY);
    return out;
}

void Progress::reset(PreferenceStore& store) {
    for (const std::string& key : keys())
        store.deleteKey(key);
    store.flush();
    Log::message("game: progress reset from the settings panel");
}

} // namespace ghost::game

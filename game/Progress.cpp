/*
 * Gathers the preference keys that make up the player's progress and deletes them. keys() joins
 * fixed keys with those derived from the shipped characters, hints and levels; reset() adds the
 * day records, whose number depends on the stored level, and flushes once at the end.
 */
#include "game/Progress.h"

#include <algorithm>
#include <cctype>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "game/CharacterData.h"
#include "game/CharacterManager.h"
#include "game/CoinWallet.h"
#include "game/DayRecords.h"
#include "game/GameManager.h"
#include "game/Hints.h"
#include "game/LevelData.h"
#include "game/LevelRecords.h"
#include "game/RoundMoment.h"

namespace ghost::game {

std::vector<std::string> Progress::keys() {
    std::vector<std::string> out{GameManager::LEVEL_KEY, CoinWallet::PREFERENCE_KEY,
                                 CharacterManager::CURRENT_CHARACTER_KEY};
    for (const CharacterDef& def : shippedCharacters()) {
        // The key is the character's name in upper case, so "Abc" gives "ABC". The lambda takes
        // unsigned char because toupper is undefined for negative char values.
        std::string key = def.name;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        out.push_back(key);
    }
    for (const std::string& id : Hints::allIds())
        out.push_back(Hints::KEY_PREFIX + id);
    out.emplace_back(Hints::CAUGHT_KEY);
    for (const LevelDef& level : shippedLevels())
        for (const char* prefix :
             {LevelRecords::STARS_PREFIX, LevelRecords::TIME_PREFIX, LevelRecords::BONUS_PREFIX})
            out.push_back(prefix + level.id);
    out.emplace_back(RoundMoment::SEEN_KEY);
    return out;
}

void Progress::reset(PreferenceStore& store) {
    // The map's records are kept per day reached; past a bound a stale one is only met again
    // after that many days.
    constexpr int32_t MAX_DAYS_WIPED = 100000;
    // Read before the loop below deletes LEVEL_KEY; afterwards it would read 0 and only the
    // records of level 0 would go. The range is inclusive: a stored 3 wipes levels 0 to 3.
    const int32_t reached = std::clamp(store.getInt(GameManager::LEVEL_KEY, 0), 0, MAX_DAYS_WIPED);
    for (const std::string& key : keys())
        store.deleteKey(key);
    for (int32_t level = 0; level <= reached; ++level)
        for (const std::string& key : DayRecords::keysOf(level))
            store.deleteKey(key);
    store.flush();
    Log::message("game: progress reset from the settings panel");
}

} // namespace ghost::game

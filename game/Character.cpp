/*
 * Stores a character's purchase in the preferences under its upper-cased name and pays for it from
 * the coin wallet.
 */
#include "game/Character.h"

#include <algorithm>
#include <cctype>

#include "engine/Engine.h"
#include "game/CoinWallet.h"

namespace ghost::game {

void Character::awake() {
    std::transform(characterName.begin(), characterName.end(), characterName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
}

bool Character::IsUnlocked() const {
    return isFree || engine().preferences().getInt(characterName, 0) == 1;
}

bool Character::Unlock() {
    if (IsUnlocked()) return true;
    if (CoinWallet::count() < price) return false;
    auto& prefs = engine().preferences();
    // The unlock is flushed before the coins go, so a stop in between does not cost coins for
    // nothing.
    prefs.setInt(characterName, 1);
    prefs.flush();
    CoinWallet::remove(price);
    return true;
}

} // namespace ghost::game

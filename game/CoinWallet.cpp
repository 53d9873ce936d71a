/*
 * Reads and changes one stored coin number; add and remove both start from the clamped read in
 * count(store). The overloads without a store pass on the current engine's preferences, so both
 * forms keep the same rules.
 */
#include "game/CoinWallet.h"

#include <limits>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"

namespace ghost::game {

int32_t CoinWallet::count(PreferenceStore& store) {
    int32_t coins = store.getInt(PREFERENCE_KEY, 0);
    return coins < 0 ? 0 : coins;
}

void CoinWallet::add(PreferenceStore& store, int32_t amount) {
    if (amount < 0) {
        Log::warning("kit: the coin wallet refused to add a negative amount " + std::to_string(amount));
        return;
    }
    // Summed in 64 bits, because two large 32-bit values would overflow: 2147483647 + 1 is stored
    // as 2147483647.
    int64_t sum = static_cast<int64_t>(count(store)) + amount;
    store.setInt(PREFERENCE_KEY,
                 static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max())));
}

bool CoinWallet::remove(PreferenceStore& store, int32_t amount) {
    if (amount < 0) {
        Log::warning("kit: the coin wallet refused to remove a negative amount " + std::to_string(amount));
        return false;
    }
    int32_t coins = count(store);
    // Checked before writing, so the stored difference can't go below 0 and a failed removal
    // changes nothing.
    if (coins < amount) return false;
    store.setInt(PREFERENCE_KEY, coins - amount);
    return true;
}

int32_t CoinWallet::count() {
    return count(Engine::current().preferences());
}
void CoinWallet::add(int32_t amount) {
    add(Engine::current().preferences(), amount);
}
bool CoinWallet::remove(int32_t amount) {
    return remove(Engine::current().preferences(), amount);
}

} // namespace ghost::game

#pragma once

#include <cstdint>

namespace ghost {
class PreferenceStore;
}

namespace ghost::game {

/// The player's coins, kept in the preference "COINS" of the current engine's store (so
/// they persist at the end of the frame, or at once with a flush). Counts never go below 0
/// or past the largest 32-bit value. Main thread only.
class CoinWallet {
public:
    static constexpr const char* PREFERENCE_KEY = "COINS";

    static int32_t count();
    /// Adds amount (at least 0; a negative amount is refused with a warning line).
    static void add(int32_t amount);
    /// Takes amount when the wallet holds at least that much; false (nothing taken) otherwise
    /// or when amount is negative.
    static bool remove(int32_t amount);
    static bool canAfford(int32_t amount) { return amount <= count(); }

    static int32_t count(PreferenceStore& store);
    static void add(PreferenceStore& store, int32_t amount);
    static bool remove(PreferenceStore& store, int32_t amount);
};

} // namespace ghost::game

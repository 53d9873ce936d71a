#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"

namespace ghost::game {

/// On each character model: its price and whether it is unlocked. The unlock is kept under
/// the character's name in upper case (1 = unlocked).
class Character : public Component {
public:
    Character() = default;
    Character(std::string name, int32_t priceCoins, bool free)
        : characterName(std::move(name)), price(priceCoins), isFree(free) {}

    /// Upper-cases characterName, which is also the unlock key.
    void awake() override;

    bool IsUnlocked() const;
    /// True when the character is unlocked afterwards; pays price from the wallet when it
    /// was locked and the wallet holds enough, else changes nothing.
    bool Unlock();

    int32_t characterSequenceNumber = 0;
    std::string characterName;
    int32_t price = 0;
    bool isFree = false;
};

} // namespace ghost::game

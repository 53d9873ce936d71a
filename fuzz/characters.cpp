// Feeds arbitrary text to the character list reader: there is always a named character to
// play.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "game/CharacterData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)ghost::fuzz::engine();
    const auto characters = ghost::game::parseCharacters(ghost::fuzz::textOf(data, size));
    ghost::fuzz::require(!characters.empty());
    for (const auto& c : characters)
        ghost::fuzz::require(!c.name.empty());
    return 0;
}

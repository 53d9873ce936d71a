#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ghost::game {

/// One ghost character the shop offers, as read from the characters file.
struct CharacterDef {
    std::string name;
    int price = 0; ///< coins
    bool isFree = false;
    std::string look;  ///< the front end's look id
    std::string color; ///< "#RRGGBB", the tint of the look
};

/// Reads the characters list from JSON text. A malformed entry is left out with one error
/// line; text that is not a list of characters gives the single free default character.
std::vector<CharacterDef> parseCharacters(std::string_view text);

/// The shipped characters ("characters.json" in the raw asset folder), read once per folder.
const std::vector<CharacterDef>& shippedCharacters();

} // namespace ghost::game

/*
 * Turns the characters JSON into a list of definitions and keeps one list per file path.
 * shippedCharacters finds the file and on first use hands its text to parseCharacters, which
 * checks the outer shape and then each entry on its own. Unreadable text, a wrong shape or no
 * usable entry all end in the same one-character fallback, so callers get a list that is not
 * empty.
 */
#include "game/CharacterData.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Log.h"

namespace ghost::game {

namespace {

using Json = nlohmann::ordered_json;

std::vector<CharacterDef> fallbackCharacters() {
    return {CharacterDef{"Puff", 0, true, "ghost", "#F4F4FF"}};
}

} // namespace

std::vector<CharacterDef> parseCharacters(std::string_view text) {
    auto parsed = parseJson(text, "characters.json");
    if (!parsed) return fallbackCharacters();
    Json root = std::move(*parsed);
    if (root.is_discarded() || !root.is_object() || !root.contains("characters") ||
        !root["characters"].is_array()) {
        Log::error(
            "CharacterManager characters file is not a list of characters; using the default character");
        return fallbackCharacters();
    }
    std::vector<CharacterDef> out;
    for (const auto& node : root["characters"]) {
        bool ok = node.is_object() && node.contains("name") && node["name"].is_string() &&
                  !node["name"].get<std::string>().empty();
        CharacterDef def;
        if (ok) {
            def.name = node["name"].get<std::string>();
            if (node.contains("price")) {
                // The price is compared as 64 bits before it is narrowed: 4294967297 is refused
                // here, while a plain conversion to a 32-bit int would typically make it 1.
                ok = node["price"].is_number_integer() && node["price"].get<int64_t>() >= 0 &&
                     node["price"].get<int64_t>() <= INT32_MAX;
                if (ok) def.price = node["price"].get<int>();
            }
            if (ok && node.contains("isFree")) {
                ok = node["isFree"].is_boolean();
                if (ok) def.isFree = node["isFree"].get<bool>();
            }
            // A look or color of the wrong type is passed over and stays empty, unlike a bad price
            // or isFree, which drops the entry.
            if (ok && node.contains("look") && node["look"].is_string())
                def.look = node["look"].get<std::string>();
            if (ok && node.contains("color") && node["color"].is_string())
                def.color = node["color"].get<std::string>();
        }
        if (!ok) {
            Log::error("CharacterManager skipped a character entry without a name or with a bad price");
            continue;
        }
        out.push_back(std::move(def));
    }
    if (out.empty()) {
        Log::error("CharacterManager characters file lists no character; using the default character");
        return fallbackCharacters();
    }
    return out;
}

const std::vector<CharacterDef>& shippedCharacters() {
    static std::map<std::filesystem::path, std::vector<CharacterDef>> cache;
    std::filesystem::path file = Engine::current().app().streamingAssetsPath() / "characters.json";
    auto it = cache.find(file);
    if (it == cache.end()) {
        auto text = readTextFile(file);
        if (!text) Log::error("CharacterManager cannot read " + file.filename().string());
        // The fallback is cached as well, so an unreadable file is tried and logged once per path.
        // References handed out earlier stay valid, since std::map does not move its entries on
        // insertion.
        it = cache.emplace(file, text ? parseCharacters(*text) : fallbackCharacters()).first;
    }
    return it->second;
}

} // namespace ghost::game

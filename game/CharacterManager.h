#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/TextLabel.h"
#include "game/CharacterData.h"

namespace ghost::game {

/// Keeps the list of characters and the chosen index for the whole run. The first one
/// created becomes Instance and survives scene loads; a later copy removes its scene object
/// before it starts.
class CharacterManager : public Component {
public:
    static inline const std::string CURRENT_CHARACTER_KEY = "CurrentChar";
    static ComponentRef<CharacterManager> Instance;

    explicit CharacterManager(std::vector<CharacterDef> list = {}) : characters(std::move(list)) {}

    void awake() override;
    void start() override;

    /// The stored choice ("CurrentChar", 0 when absent); writing flushes it to disk at once.
    static int CurrentCharacterIndex();
    static void setCurrentCharacterIndex(int index);

    std::vector<CharacterDef> characters;
    ComponentRef<TextLabel> m_title; ///< may be none

private:
    bool m_duplicate = false;
};

} // namespace ghost::game

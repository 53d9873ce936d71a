#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace ghost::game {

/// In a level: switches on the model of the chosen character. The scene keeps every model
/// off; a stored choice that names no model wears the first one.
class CharacterSkin : public Component {
public:
    void start() override;

    std::vector<ObjectRef> Characters; ///< same order as CharacterManager's characters
    /// The index worn after start; -1 before.
    int worn() const { return m_worn; }

private:
    int m_worn = -1;
};

} // namespace ghost::game

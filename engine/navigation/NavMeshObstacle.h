#pragma once

#include "engine/Component.h"

namespace ghost {

/// Marks the solid box colliders of its object as obstacles for the navigation surface:
/// they block the ground they stand on and their tops are not walkable.
class NavMeshObstacle final : public Component {};

} // namespace ghost

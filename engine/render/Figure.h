#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/render/Color.h"

namespace ghost {

/// Makes its object visible as a drawn figure chosen by figureId, at the object's world
/// position through the main camera. The front end draws it with the figure set the engine
/// has for the id (engine/render/FigureSet.h, registered by the game); an id no set draws
/// is a plain disc in the tint (one warning line per id).
/// Drawn while the object is active in the hierarchy and the component enabled.
class Figure : public Component {
public:
    Figure() = default;
    explicit Figure(std::string id, float sizeMetres = 1.0f) : figureId(std::move(id)), size(sizeMetres) {}

    std::string figureId;
    /// Multiplies the drawing's colours (white leaves it as drawn, black makes a silhouette).
    /// Its alpha is not used: a material colour tints, opacity fades.
    Color tint = Color::white();
    /// Primary colour of the figure (a body, a coat); alpha 0: the figure's own.
    Color bodyColor = Color::clear();
    float opacity = 1.0f; ///< 0..1
    /// Diameter of the figure in metres at scale 1; the object's world scale (x) multiplies it.
    float size = 1.0f;
    int layer = 10; ///< drawn with shapes, by layer
    /// The figure's pose ("idle" unless the game says otherwise); each figure set draws the
    /// poses it knows, idle otherwise, and reacts when one changes.
    std::string pose = "idle";
    /// False (the level): the figure turns with the object's yaw, seen from above.
    /// True (the shop): the figure stands upright and a yaw shows as a turn about its
    /// vertical axis.
    bool upright = false;
};

} // namespace ghost

#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace ghost::game {

class CharacterScroller;

/// What the shop shows around its row, after the scroller has had its frame: the price
/// only for a character still to buy (an owned one keeps its price label, undrawn), a
/// mark on the chosen character, and arrows that turn the row, each hidden at its end.
class ShopDecor : public Component {
public:
    ComponentRef<CharacterScroller> scroller;
    ObjectRef price;
    ObjectRef priceIcon;
    ObjectRef chosenMark;
    ObjectRef leftArrow;
    ObjectRef rightArrow;

    void update() override;

    /// Whether the price label shows on screen (not only whether its object is active).
    static bool drawn(const ObjectRef& object);

private:
    static void setDrawn(const ObjectRef& object, bool on);
};

} // namespace ghost::game

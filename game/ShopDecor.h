#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/TextLabel.h"

namespace ghost::game {

class CharacterScroller;

/// What the shop shows around its row, after the scroller has had its frame: the centred
/// character's name, the price only for a character still to buy (an owned one keeps its
/// price label, undrawn) and on the unlock button, a mark on the chosen character, arrows
/// that turn the row, each hidden at its end, and a short celebration of a new character.
class ShopDecor : public Component {
public:
    ComponentRef<CharacterScroller> scroller;
    ObjectRef price;
    ObjectRef priceIcon;
    ObjectRef chosenMark;
    ObjectRef leftArrow;
    ObjectRef rightArrow;
    ComponentRef<TextLabel> name;
    ComponentRef<TextLabel> unlockCaption;
    ObjectRef celebration; ///< kept inactive until a character is bought
    ComponentRef<TextLabel> celebrationText;
    ComponentRef<AudioSource> fx;
    AudioClipPtr cheer;
    /// Names as the files spell them, by character index.
    std::vector<std::string> names;

    static constexpr double CELEBRATION_SECONDS = 1.8; ///< [Units: s] of real time
    static constexpr double POP_SECONDS = 0.25;        ///< [Units: s] the label grows in

    void update() override;

    /// The name of a character in the player's language: the text of "char_" + the name in
    /// lower case, the name itself where the tables hold none.
    static std::string displayName(const std::string& fileName);

    /// Whether the price label shows on screen (not only whether its object is active).
    static bool drawn(const ObjectRef& object);

private:
    static void setDrawn(const ObjectRef& object, bool on);
    void celebrate(const std::string& who);
    void animateCelebration();
    int m_lastIndex = -1;
    bool m_lastOwned = false;
    double m_celebratedAt = -1.0;
    struct Base {
        Vec2 landscape;
        Vec2 portrait;
        float font = 0.0f;
    };
    std::optional<Base> m_base; ///< the celebration's own size, taken before it first grows
};

} // namespace ghost::game

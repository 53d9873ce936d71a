#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/UiRect.h"

namespace ghost::game {

class Hints;

/// Keeps the level's field clear of the interface on every screen shape: a band along the top
/// for the HUD (one line wide, two lines tall), and room for the hints beside the field where
/// the sides are wide enough, else in a band along the bottom. Each hint sits by what it
/// points at (Hints::target), along its column or band. Lives on the HUD's canvas in the
/// scene "Game"; runs before the frame is drawn.
class LevelLayout : public Component {
public:
    /// The HUD's band. [Units: pixels at the 720 reference]
    static constexpr float TOP_LANDSCAPE = 100.0f;
    static constexpr float TOP_PORTRAIT = 172.0f;
    /// The hints' band along the bottom, when they need one. [Units: pixels at the reference]
    static constexpr float BOTTOM_HINTS = 132.0f;
    /// Space kept between the screen's edge, the field and a hint. [Units: pixels at the reference]
    static constexpr float GAP = 20.0f;
    static constexpr Vec2 COLUMN_HINT{248.0f, 180.0f};
    static constexpr Vec2 BAND_HINT{620.0f, 100.0f};

    ObjectRef camera;
    ComponentRef<Hints> hints;

    void start() override;
    void update() override;
    /// Puts the camera and the hint box where they belong on this screen.
    void layOut();

private:
    bool m_teaches = false;
};

} // namespace ghost::game

#pragma once

#include <algorithm>
#include <cmath>

#include "engine/render/Canvas.h"
#include "engine/render/DrawHelpers.h"
#include "engine/render/FigureSet.h"

/// Helpers the game's figure drawings share; internal to game/figures.
namespace ghost::game::figures {

using namespace ghost::draw;

/// A figure's colour through its tint (rgb) and opacity.
inline Color paint(const FigureDraw& l, Color c) {
    return l.paint(c);
}

inline void shadow(Canvas& p, const FigureDraw& l, Vec2 at, float rx) {
    p.fillEllipse(at, rx, rx * 0.3f, paint(l, Color::black().withAlpha(55)));
}

/// Width share of an upright figure turned by turn radians about its vertical axis: it
/// narrows only a little, so a turning figure reads as a body turning round (with its sway,
/// uprightSway), never as a card seen edge-on.
inline float uprightTurnWidth(float turn) {
    return 0.8f + 0.2f * std::abs(std::cos(turn));
}

/// Degrees an upright figure leans towards the side it is turning to.
inline float uprightSway(float turn) {
    return std::sin(turn) * 7.0f;
}

} // namespace ghost::game::figures

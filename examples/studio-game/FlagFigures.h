#pragma once

#include <string>

#include "engine/render/FigureSet.h"

namespace studio {

/// The studio's own figure, "studio.flag": a pole with a pennant that waves, drawn with
/// shapes on the engine's canvas. Registered with the engine by registerScenes.
class FlagFigures final : public ghost::FigureSet {
public:
    static constexpr const char* FLAG = "studio.flag";

    bool draws(const std::string& id) const override { return id == FLAG; }
    bool draw(ghost::Canvas& canvas, const ghost::FigureDraw& figure) override;
};

} // namespace studio

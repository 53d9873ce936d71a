#pragma once

#include <set>
#include <string>

#include "engine/Math.h"
#include "engine/render/FigureSet.h"

namespace ghost {
class Engine;
}

namespace ghost::game {

/// The game's figures: "ghost" (with an optional variant after a dot: "ghost.hat",
/// "ghost.crown", "ghost.bow", "ghost.horns", "ghost.glasses", "ghost.halo", "ghost.cape"),
/// "hunter", "coin", "tripod", "marker", "blast", and the icons "coin_icon", "sound_on",
/// "sound_off", "star.on" and "star.off". Figures with a drawing in the art folder are drawn from it ("ghost"
/// and "ghost-VARIANT", "hunter", "coin", "tripod"); everything else, and every figure whose drawing is
/// missing, is made of flat shapes. Poses: "idle", "run", "dead", "spooked", "seen". Reactions: a hunter
/// spooked throws a puff, its hat and a shout; the ghost caught shakes the level; a coin taken sparkles and
/// flies to the counter. Main thread only.
class GameFigures final : public FigureSet {
public:
    bool draws(const std::string& id) const override;
    bool draw(Canvas& canvas, const FigureDraw& figure) override;
    void poseChanged(Effects& effects, const FigureMoment& figure, const std::string& from) override;
    void removed(Effects& effects, const std::vector<FigureMoment>& gone) override;

private:
    bool ghostArt(Canvas& p, const FigureDraw& l, const std::string& variant);
    bool hunterArt(Canvas& p, const FigureDraw& l);
    bool coinArt(Canvas& p, const FigureDraw& l, bool spin);
    bool tripodArt(Canvas& p, const FigureDraw& l);

    void ghost(Canvas& p, const FigureDraw& l, const std::string& variant);
    void hunter(Canvas& p, const FigureDraw& l);
    void coin(Canvas& p, const FigureDraw& l, bool spin);
    void tripod(Canvas& p, const FigureDraw& l);
    void marker(Canvas& p, const FigureDraw& l);
    void blast(Canvas& p, const FigureDraw& l);
    void speaker(Canvas& p, const FigureDraw& l, bool on);
    void pauseIcon(Canvas& p, const FigureDraw& l);
    void star(Canvas& p, const FigureDraw& l, bool lit);
    void seenMark(Canvas& p, const FigureDraw& l, Vec2 above);

    static void spook(Effects& effects, Vec2 at, float size);
    static void caught(Effects& effects, Vec2 at, float size);
    static void coinTaken(Effects& effects, Vec2 at, float size);
};

/// Registers the game's figures with engine, once however often it is called.
void registerFigures(Engine& engine);

} // namespace ghost::game

#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"

namespace ghost::game {

struct LevelDef;

/// The level's name and goal in a band at the top as the level starts ("Day 3 - Tripods:
/// spook 3 hunters"), gone after SHOW_SECONDS of game time. It only shows: it takes no press.
class LevelIntro : public Component {
public:
    static constexpr double SHOW_SECONDS = 3.0; ///< [Units: s]

    /// The line for a level index (0-based) in the player's language. The name is the
    /// table's "title_" + level id where the table has one, else the level file's title.
    static std::string text(int32_t levelIndex, const LevelDef& level);
    /// Builds the band under canvas, showing text.
    static LevelIntro& build(Engine& engine, GameObject& canvas, const std::string& text);

    void start() override;
    void update() override;

private:
    double m_shownAt = 0.0;
};

} // namespace ghost::game

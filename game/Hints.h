#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/TextLabel.h"

namespace ghost {
class PreferenceStore;
}

namespace ghost::game {

/// Short teaching lines (localization identifiers) shown one after another in a box, each
/// once in a player's life: a hint counts as seen, under "hint." + its identifier in the
/// preference store, as soon as it shows. A hint leaves after SHOW_SECONDS of game time,
/// or at the player's first tap on the level after MIN_SECONDS.
class Hints : public Component {
public:
    static constexpr const char* KEY_PREFIX = "hint.";
    static constexpr double SHOW_SECONDS = 5.0; ///< [Units: s]
    static constexpr double MIN_SECONDS = 0.6;  ///< [Units: s]
    /// The first levels that teach. [Units: 0-based level index, exclusive]
    static constexpr int TEACHING_LEVELS = 3;

    /// The hints still to show, in order; the scene builder fills it.
    std::vector<std::string> queue;
    ObjectRef box;
    ComponentRef<TextLabel> text;

    /// What a level teaches: the first levels share one lesson, shown across them until
    /// every line was seen once.
    static std::vector<std::string> forLevel(int32_t levelIndex);
    static bool seen(const PreferenceStore& store, const std::string& id);
    /// The identifier showing now; empty when none.
    const std::string& showing() const { return m_showing; }

    void start() override;
    void update() override;

    /// Builds the hint box under canvas and its component, with queue as the lines to show.
    static Hints& build(Engine& engine, GameObject& canvas, std::vector<std::string> queue);

private:
    void next();
    std::string m_showing;
    double m_shownAt = 0.0;
};

} // namespace ghost::game

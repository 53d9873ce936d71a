#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/TextLabel.h"

namespace ghost {
class PreferenceStore;
}

namespace ghost::game {

/// Short teaching lines (localization identifiers) shown one after another in a box. Each
/// stays until the player has done what it teaches (learned says so), and is then counted
/// as learnt for good, under "hint." + its identifier in the preference store. A lesson the
/// player failed (failed names it, at the first catch) is forgotten, so its hint comes back
/// in the next level. The box hides when the level has ended.
class Hints : public Component {
public:
    static constexpr const char* KEY_PREFIX = "hint.";
    /// Set at the first catch, so a failed lesson comes back once, not after every catch.
    static constexpr const char* CAUGHT_KEY = "hint.caught";
    /// A hint shows at least this long, so a quick player still sees it. [Units: s]
    static constexpr double MIN_SECONDS = 0.6;
    /// The first levels that teach. [Units: 0-based level index, exclusive]
    static constexpr int TEACHING_LEVELS = 3;
    /// A cone whose edge comes this close to the ghost counts as near. [Units: m]
    static constexpr float NEAR_METRES = 1.5f;

    /// The hints still to show, in order; the scene builder fills it.
    std::vector<std::string> queue;
    ObjectRef box;
    ComponentRef<TextLabel> text;
    /// Whether the player has done what a hint teaches; asked every frame while it shows.
    /// None: a hint is never learnt by doing.
    std::function<bool(const std::string& id)> learned;
    /// The hints whose lesson the player failed in this frame (asked every frame).
    std::function<std::vector<std::string>()> failed;
    /// Where in the world the hint showing now points, asked when it shows; none: nowhere.
    std::function<std::optional<Vec3>(const std::string& id)> locate;

    /// What a level teaches: the first levels share one lesson, shown across them until
    /// every line was learnt; later levels bring back only the light's, once it was failed.
    static std::vector<std::string> forLevel(int32_t levelIndex);
    /// Every hint the game has, for a reset of the progress.
    static std::vector<std::string> allIds();
    static bool seen(const PreferenceStore& store, const std::string& id);
    /// The identifier showing now; empty when none.
    const std::string& showing() const { return m_showing; }
    /// The world point the hint showing points to, when it has one.
    const std::optional<Vec3>& target() const { return m_target; }

    void start() override;
    void update() override;

    /// Builds the hint box under canvas and its component, with queue as the lines to show.
    static Hints& build(Engine& engine, GameObject& canvas, std::vector<std::string> queue);
    /// The hints of a level, each learnt by doing it: the first move, the first spook, a
    /// cone come near and left behind; a catch by a cone fails the light's lesson.
    static Hints& buildForLevel(Engine& engine, GameObject& canvas, int32_t levelIndex);

private:
    void next();
    std::string m_showing;
    std::optional<Vec3> m_target;
    double m_shownAt = 0.0;
    bool m_done = false;
};

} // namespace ghost::game

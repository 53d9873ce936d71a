#pragma once

#include <string>
#include <vector>

namespace ghost {
class Engine;
}

namespace ghost::game {

/// Presentation-only poses of the running scene "Game", for pictures of what a player sees
/// (`ghost --screenshot --scene Pause|Win|Lose`): each shows a panel as play would, but reports
/// nothing, stores nothing and changes no progress. Called between frames, on the main thread.
class Showcase {
public:
    /// Opens the pause panel over the level; false when no level is being played.
    static bool pause(Engine& engine);
    /// Shows the won level's panel over the level with its hunters gone, without the win
    /// being reported or the next level stored; false when no level is being played.
    static bool win(Engine& engine);
    /// Opens the settings panel over the menu; false when the menu is not up.
    static bool settings(Engine& engine);
    /// Shows the lose panel over the level, a hunter's light on the ghost, without the loss
    /// being reported; false when no level is being played.
    static bool lose(Engine& engine);
    /// Runs the pose named by a showcase scene ("Pause", "Win", "Lose", "Settings"); false for any
    /// other name or when the pose cannot be shown.
    static bool show(Engine& engine, const std::string& pose);
    /// Whether name is a showcase scene, shown over the scene "Game" or another (sceneOf).
    static bool isPose(const std::string& name);
    /// The scene a pose is shown over.
    static std::string sceneOf(const std::string& pose);
    /// Every pose, for tools and tests that go through them all.
    static std::vector<std::string> poses();
};

} // namespace ghost::game

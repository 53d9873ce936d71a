#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/Button.h"

namespace ghost::game {

/// Registers the game's scenes, "Splash", "Menu", "Game", "Shop" and "Map", the figures they
/// draw (registerFigures), and the UI input that turns taps on buttons into clicks.
void registerScenes(Engine& engine);
/// The scene a launch starts with.
std::string firstScene();

void buildSplash(Engine& engine);
void buildMenu(Engine& engine);
void buildGame(Engine& engine);
void buildShop(Engine& engine);
void buildMap(Engine& engine);

/// A top-down camera tagged "MainCamera" that keeps area (metres along x and z, centred on
/// the origin) in view whatever the screen's shape.
GameObject& makeTopDownCamera(Engine& engine, Vec2 area);

/// Keeps an orthographic top-down camera fitted to an area as the screen changes shape.
class CameraFit : public Component {
public:
    explicit CameraFit(Vec2 area) : m_area(area) {}
    void awake() override { fit(); }
    void update() override { fit(); }
    Vec2 area() const { return m_area; }
    void setArea(Vec2 area) { m_area = area; }
    /// The area kept in view on a screen taller than wide, for scenes whose content is a
    /// wide row that would otherwise shrink to the screen's narrow width.
    void setPortraitArea(Vec2 area) { m_portraitArea = area; }

private:
    void fit();
    Vec2 m_area;
    std::optional<Vec2> m_portraitArea;
};

/// Binds a button to an operation of a component, for as long as the component lives.
template <class T> void bind(Button& button, T& target, void (T::*operation)()) {
    ComponentRef<T> ref(std::static_pointer_cast<T>(target.shared_from_this()));
    button.addClickHandler([ref, operation] {
        if (auto* t = ref.get()) (t->*operation)();
    });
}

} // namespace ghost::game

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
/// With insets, the area (and a hedge's width around it) is fitted into what the insets
/// leave of the screen and centred there, so bands along the edges stay free for the HUD.
class CameraFit : public Component {
public:
    /// Room along each edge. [Units: pixels at the 720 reference, scaled with the screen]
    struct Insets {
        float top = 0.0f;
        float bottom = 0.0f;
        float left = 0.0f;
        float right = 0.0f;
        bool any() const { return top > 0.0f || bottom > 0.0f || left > 0.0f || right > 0.0f; }
    };
    /// Metres kept around the area when fitted into insets: the hedge round the ground.
    static constexpr float EDGE = 0.6f;

    explicit CameraFit(Vec2 area) : m_area(area) {}
    void awake() override { fit(); }
    void update() override { fit(); }
    Vec2 area() const { return m_area; }
    void setArea(Vec2 area) { m_area = area; }
    /// The area kept in view on a screen taller than wide, for scenes whose content is a
    /// wide row that would otherwise shrink to the screen's narrow width.
    void setPortraitArea(Vec2 area) { m_portraitArea = area; }
    void setInsets(Insets insets) { m_insets = insets; }
    const Insets& insets() const { return m_insets; }
    /// Fits the camera now (the layout calls it before placing what sits beside the area).
    void fit();

private:
    Vec2 m_area;
    std::optional<Vec2> m_portraitArea;
    Insets m_insets;
};

/// Binds a button to an operation of a component, for as long as the component lives.
template <class T> void bind(Button& button, T& target, void (T::*operation)()) {
    ComponentRef<T> ref(std::static_pointer_cast<T>(target.shared_from_this()));
    button.addClickHandler([ref, operation] {
        if (auto* t = ref.get()) (t->*operation)();
    });
}

} // namespace ghost::game

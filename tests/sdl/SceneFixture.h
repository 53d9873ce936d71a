/*
 * Gives drawing tests a process that needs no display, a small scene to draw and two measures of
 * the picture. Offscreen chooses SDL's dummy drivers through the environment and resets the
 * process state before and after a test. SmallScene fills an engine with a level seen from above
 * and a few screen controls, and keeps pointers to parts a test may want to change. The colour
 * measures work on a sample of the pixels.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/camera/Camera.h"
#include "engine/render/Figure.h"
#include "engine/render/Shape.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "testing/HeadlessEngine.h"

namespace ghost::sdltest {

/// A test that draws off screen with no display and no sound device, from a clean process state.
template <class Base = ::testing::Test> class Offscreen : public Base {
protected:
    // SDL reads these variables when video and audio start, so they must be set before a front end
    // is opened.
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ghost::testing::resetProcessState();
    }
    void TearDown() override { ghost::testing::resetProcessState(); }
};

/// A small level and a panel with a button, built from engine components only: what a
/// game scene gives the front end to draw.
struct SmallScene {
    // Not owned, and null until build has run. Another build points them at the new objects, while
    // clicks keeps its count.
    Button* button = nullptr;
    TextLabel* title = nullptr;
    Shape* radar = nullptr;
    int clicks = 0;

    void build(Engine& engine, const std::string& titleText) {
        UiSystem::install(engine);
        auto& cam = engine.createObject("Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0.0f, 20.0f, 0.0f});
        // Turned 90 degrees about x, the camera looks straight down, so the level lies in the x
        // and z plane and y is height.
        cam.transform().setLocalEulerAngles({90.0f, 0.0f, 0.0f});
        cam.addComponent<Camera>().setProjection(Projection::Orthographic);
        cam.getComponent<Camera>()->setOrthographicSize(8.0f);

        auto& ground = engine.createObject("Ground");
        Shape::box(ground, {16.0f, 12.0f}, Color::hex(0x3E6B48), 0);
        auto& wall = engine.createObject("Wall");
        wall.transform().setPosition({2.0f, 0.0f, 1.0f});
        Shape::box(wall, {3.0f, 1.0f}, Color::hex(0x6D5A4B), 1).outline = Color::hex(0x3B2F26);

        auto& hunter = engine.createObject("Hunter");
        hunter.transform().setPosition({-3.0f, 0.0f, 2.0f});
        hunter.transform().setLocalEulerAngles({0.0f, 135.0f, 0.0f});
        hunter.addComponent<Figure>("hunter", 1.0f);
        auto& radarObj = engine.createObject("Radar", &hunter);
        // As a child of the hunter, the sector follows its position and its turn of 135 degrees.
        radar = &Shape::sector(radarObj, 4.0f, 60.0f, Color::hex(0xFFE066, 90), 2);
        radar->outline = Color::hex(0xFFE066, 200);

        auto& ghost = engine.createObject("Ghost");
        ghost.transform().setPosition({3.0f, 0.0f, -2.0f});
        auto& look = ghost.addComponent<Figure>("ghost.hat", 1.2f);
        look.pose = "run";
        auto& coin = engine.createObject("Coin");
        coin.transform().setPosition({0.0f, 0.0f, -3.0f});
        coin.addComponent<Figure>("coin", 0.6f);
        // The points are world positions: from the ghost at (3, 0, -2) through the coin at (0, 0,
        // -3) and on past it.
        auto& path = engine.createObject("Path");
        Shape::polyline(path, {{3, 0, -2}, {0, 0, -3}, {-2, 0, -4}}, Color::white().withAlpha(90), 0.1f, 3)
            .worldPoints = true;

        auto& titleObj = engine.createObject("Title");
        auto& titleRect =
            titleObj.addComponent<UiRect>(UiLayout::at({0.5f, 0.0f}, {600, 80}, {0, 20}, {0.5f, 0.0f}));
        titleRect.fontSize = 44.0f;
        title = &titleObj.addComponent<TextLabel>(titleText);

        auto& buttonObj = engine.createObject("Play");
        auto& buttonRect =
            buttonObj.addComponent<UiRect>(UiLayout::at({0.5f, 1.0f}, {260, 80}, {0, -40}, {0.5f, 1.0f}));
        buttonRect.portrait = UiLayout::at({0.5f, 1.0f}, {400, 100}, {0, -120}, {0.5f, 1.0f});
        buttonRect.fill = Color::hex(0xF2994A);
        buttonRect.cornerRadius = 16.0f;
        button = &buttonObj.addComponent<Button>();
        // The handler keeps this, so the SmallScene must not move or go away while the button can
        // still be clicked.
        button->addClickHandler([this] { ++clicks; });
        auto& caption = engine.createObject("Caption", &buttonObj);
        caption.addComponent<TextLabel>("Play");
    }
};

/// Distinct colours in a picture: a blank or single-colour frame has one or two.
inline size_t distinctColors(const std::vector<uint32_t>& pixels) {
    std::set<uint32_t> seen;
    // Looks at pixels 0, 7, 14 and so on without their alpha, so the count can miss a colour but
    // never invent one.
    for (size_t i = 0; i < pixels.size(); i += 7)
        seen.insert(pixels[i] & 0xFFFFFF);
    return seen.size();
}

/// Share of the pixels (0..1) that the most common colour covers.
inline double largestColorShare(const std::vector<uint32_t>& pixels) {
    std::map<uint32_t, size_t> counts;
    size_t most = 0, sampled = 0;
    // The maximum is kept while counting, which saves a second pass. Nine pixels are sampled at 0,
    // 3 and 6; if two of those match, the share is 2 / 3.
    for (size_t i = 0; i < pixels.size(); i += 3, ++sampled)
        most = std::max(most, ++counts[pixels[i] & 0xFFFFFF]);
    // An empty picture counts as all one colour, which also avoids dividing by zero.
    return sampled == 0 ? 1.0 : static_cast<double>(most) / static_cast<double>(sampled);
}

} // namespace ghost::sdltest

/*
 * Builds the launch scene in code: a camera, the ad controller, and a full-screen panel that
 * parents the title and logo and carries the timer that leaves the scene.
 */
#include "engine/render/Color.h"
#include "game/Adcontrol.h"
#include "game/Looks.h"
#include "game/SceneData.h"
#include "game/Scenes.h"
#include "game/Splash.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

void buildSplash(Engine& engine) {
    SceneData data = SceneData::load("splash");
    makeTopDownCamera(engine, {10.0f, 10.0f});

    auto& ads = engine.createObject("Adcontrol");
    ads.addComponent<Adcontrol>();

    auto& background = engine.createObject("Splash");
    looks::panel(background, UiLayout::fill(), Color::hex(0x1B2233));
    auto& title = engine.createObject("Title", &background);
    looks::label(title, Tarn::TARNLocalization::getString("appname"), UiLayout::at({0.5f, 0.45f}, {600, 120}),
                 72.0f);
    auto& logo = engine.createObject("Logo", &background);
    // The panel's own colour is clear, so the figure shows without a box behind it.
    looks::panel(logo, UiLayout::at({0.5f, 0.25f}, {160, 160}), Color::clear()).figureId = "ghost";

    background.addComponent<Splash>().delayTime = data.getInt("delayTime", 2);
}

} // namespace ghost::game

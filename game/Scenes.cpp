#include "game/Scenes.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/camera/Camera.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/GameSounds.h"
#include "game/OpenFallback.h"
#include "game/SettingsPanel.h"
#include "game/figures/GameFigures.h"

namespace ghost::game {

namespace {

/// Made once per process, on whichever thread asks first: the loop is the longest thing the
/// game synthesises.
const AudioClipPtr& nightMusic() {
    static const AudioClipPtr clip = GameSounds::nightLoop();
    return clip;
}

constexpr float MUSIC_VOLUME = 0.35f;

} // namespace

void registerScenes(Engine& engine) {
    UiSystem::install(engine);
    OpenFallback::install(engine);
    registerFigures(engine);
    SettingsPanel::applyStoredSound(engine.preferences());
    // Made when a speaker needs it, and then beside the frames: a silent run never pays for it.
    Audio::playMusic(
        "night", [] { return nightMusic(); }, MUSIC_VOLUME);
    engine.registerScene("Splash", buildSplash);
    engine.registerScene("Menu", buildMenu);
    engine.registerScene("Game", buildGame);
    engine.registerScene("Shop", buildShop);
    engine.registerScene("Map", buildMap);
}

std::string firstScene() {
    return "Splash";
}

GameObject& makeTopDownCamera(Engine& engine, Vec2 area) {
    auto& object = engine.createObject("Main Camera");
    object.setTag("MainCamera");
    object.transform().setPosition({0.0f, 30.0f, 0.0f});
    object.transform().setEulerAngles({90.0f, 0.0f, 0.0f});
    object.setActive(false);
    object.addComponent<Camera>().setProjection(Projection::Orthographic);
    object.addComponent<CameraFit>(area);
    object.setActive(true);
    return object;
}

void CameraFit::fit() {
    auto* camera = gameObject().getComponent<Camera>();
    if (!camera) return;
    // Room above and below the area for the labels and buttons along the screen's edges.
    constexpr float MARGIN = 1.1f;
    float aspect = std::max(camera->aspect(), 0.1f);
    Vec2 area = aspect < 1.0f && m_portraitArea ? *m_portraitArea : m_area;
    if (!m_insets.any()) {
        float halfHeight = std::max(area.y * 0.5f, area.x * 0.5f / aspect) * MARGIN;
        camera->setOrthographicSize(halfHeight);
        return;
    }
    const Vec2 screen = camera->screenSize();
    const float s = UiRect::scaleFor(screen);
    const float left = m_insets.left * s, top = m_insets.top * s;
    const float w = std::max(1.0f, screen.x - left - m_insets.right * s);
    const float h = std::max(1.0f, screen.y - top - m_insets.bottom * s);
    const float ppm = std::max(0.01f, std::min(w / (area.x + 2.0f * EDGE), h / (area.y + 2.0f * EDGE)));
    camera->setOrthographicSize(screen.y * 0.5f / ppm);
    // The area's centre (the world's origin) goes to the centre of what the insets leave;
    // the camera looks down, world +z up the screen.
    Vec3 at = transform().position();
    at.x = (screen.x * 0.5f - (left + w * 0.5f)) / ppm;
    at.z = ((top + h * 0.5f) - screen.y * 0.5f) / ppm;
    transform().setPosition(at);
}

} // namespace ghost::game

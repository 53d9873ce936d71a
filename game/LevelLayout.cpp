#include "game/LevelLayout.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "game/Hints.h"
#include "game/Scenes.h"

namespace ghost::game {

void LevelLayout::start() {
    // Whether the level teaches is known at its start; the field keeps its size all level.
    if (auto* h = hints.get()) m_teaches = !h->showing().empty() || !h->queue.empty();
    layOut();
}

void LevelLayout::update() {
    layOut();
}

void LevelLayout::layOut() {
    GameObject* cameraObject = camera.get();
    auto* fit = cameraObject != nullptr ? cameraObject->getComponent<CameraFit>() : nullptr;
    auto* view = cameraObject != nullptr ? cameraObject->getComponent<Camera>() : nullptr;
    if (fit == nullptr || view == nullptr) return;
    const Vec2 screen = Input::of(engine()).screenSize();
    const float s = UiRect::scaleFor(screen);
    const bool tall = screen.y > screen.x;

    CameraFit::Insets insets;
    insets.top = tall ? TOP_PORTRAIT : TOP_LANDSCAPE;
    fit->setInsets(insets);
    fit->fit();
    // The field's width on screen decides whether a hint fits in the column beside it.
    const Vec2 area = fit->area();
    const float fieldWidth = std::abs(view->worldToScreen({area.x * 0.5f + CameraFit::EDGE, 0, 0}).x -
                                      view->worldToScreen({-area.x * 0.5f - CameraFit::EDGE, 0, 0}).x);
    const float column = (screen.x - fieldWidth) * 0.5f / s;
    const bool inColumn = !tall && column >= COLUMN_HINT.x + 2.0f * GAP;
    if (m_teaches && !inColumn) {
        insets.bottom = BOTTOM_HINTS;
        fit->setInsets(insets);
        fit->fit();
    }

    auto* h = hints.get();
    GameObject* box = h != nullptr ? h->box.get() : nullptr;
    auto* rect = box != nullptr ? box->getComponent<UiRect>() : nullptr;
    if (rect == nullptr) return;
    // Where the hint points, in reference pixels; the middle of its column or band otherwise.
    Vec2 toward{screen.x * 0.5f / s, screen.y * 0.5f / s};
    if (const auto& target = h->target()) {
        const Vec2 p = view->worldToScreen(*target);
        toward = {p.x / s, p.y / s};
    }
    const Vec2 ref{screen.x / s, screen.y / s};
    UiLayout layout;
    if (inColumn) {
        const float top = insets.top + COLUMN_HINT.y * 0.5f;
        const float bottom = ref.y - GAP - COLUMN_HINT.y * 0.5f;
        const float y = std::clamp(toward.y, top, std::max(top, bottom));
        // In the column on the side of what it points at, so it sits near it.
        const bool right = toward.x > ref.x * 0.5f;
        const float x = right ? ref.x - column * 0.5f : column * 0.5f;
        layout = UiLayout::at({0, 0}, COLUMN_HINT, {x, y});
    } else {
        const Vec2 size{std::min(BAND_HINT.x, ref.x - 2.0f * GAP), BAND_HINT.y};
        const float left = GAP + size.x * 0.5f, right = ref.x - GAP - size.x * 0.5f;
        const float x = std::clamp(toward.x, left, std::max(left, right));
        const float y = ref.y - insets.bottom * 0.5f;
        layout = UiLayout::at({0, 0}, size, {x, y});
    }
    rect->landscape = layout;
    rect->portrait = layout;
}

} // namespace ghost::game

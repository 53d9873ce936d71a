/*
 * Resolves a rect from the screen inwards: the nearest ancestor's rect is computed first, then
 * this one is placed in it.
 */
#include "engine/ui/UiRect.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace ghost {

namespace {
constexpr float REFERENCE_SHORT_SIDE = 720.0f;
}

float UiRect::scaleFor(Vec2 screenSize) {
    float shortSide = std::min(screenSize.x, screenSize.y);
    // A 1920x1080 screen gives 1.5; an empty screen falls back to 1.
    return shortSide > 0.0f ? shortSide / REFERENCE_SHORT_SIDE : 1.0f;
}

const UiLayout& UiRect::layoutFor(Vec2 screenSize) const {
    // A square screen uses landscape.
    if (portrait && screenSize.y > screenSize.x) return *portrait;
    return landscape;
}

ScreenRect UiRect::screenRect(Vec2 screenSize) const {
    ScreenRect parentRect{0.0f, 0.0f, screenSize.x, screenSize.y};
    // Ancestors without a UiRect are passed over.
    for (GameObject* p = gameObject().parent(); p != nullptr; p = p->parent()) {
        if (auto* r = p->getComponent<UiRect>()) {
            parentRect = r->screenRect(screenSize);
            break;
        }
    }
    const UiLayout& l = layoutFor(screenSize);
    float s = scaleFor(screenSize);
    float w = l.size.x * s + l.relativeSize.x * parentRect.w;
    float h = l.size.y * s + l.relativeSize.y * parentRect.h;
    float ax = parentRect.x + l.anchor.x * parentRect.w + l.offset.x * s;
    float ay = parentRect.y + l.anchor.y * parentRect.h + l.offset.y * s;
    // The default layout on 1280x720 has its anchor at (640, 360), so its corner is (540, 330).
    return {ax - l.pivot.x * w, ay - l.pivot.y * h, w, h};
}

} // namespace ghost

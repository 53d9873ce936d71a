#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"

namespace ghost {

namespace {

bool visible(const UiRect& r) {
    return r.enabled() && r.gameObject().activeInHierarchy();
}

void collect(GameObject& object, std::vector<UiRect*>& out) {
    if (!object.activeSelf()) return;
    if (auto* r = object.getComponent<UiRect>(); r != nullptr && r->enabled()) out.push_back(r);
    std::vector<GameObject*> kids(object.children().begin(), object.children().end());
    std::stable_sort(kids.begin(), kids.end(), [](GameObject* a, GameObject* b) {
        auto* ra = a->getComponent<UiRect>();
        auto* rb = b->getComponent<UiRect>();
        return (ra ? ra->layer : 0) < (rb ? rb->layer : 0);
    });
    for (auto* k : kids)
        collect(*k, out);
}

bool clickable(const Button* b) {
    return b != nullptr && b->enabled() && b->interactable();
}

} // namespace

UiSystem& UiSystem::install(Engine& engine) {
    return engine.installUi();
}

void UiSystem::beginFrame(Engine& engine, Input& input) {
    if (!input.pointerDown()) return;
    if (press(engine, input.pointerPosition(), input.screenSize())) input.consumePointer();
}

std::vector<UiRect*> UiSystem::drawOrder(const Engine& engine) {
    std::vector<GameObject*> roots;
    for (auto* o : engine.allObjects())
        if (o->parent() == nullptr && !o->destroyPending()) roots.push_back(o);
    std::stable_sort(roots.begin(), roots.end(), [](GameObject* a, GameObject* b) {
        auto* ra = a->getComponent<UiRect>();
        auto* rb = b->getComponent<UiRect>();
        return (ra ? ra->layer : 0) < (rb ? rb->layer : 0);
    });
    std::vector<UiRect*> out;
    for (auto* r : roots)
        collect(*r, out);
    return out;
}

UiRect* UiSystem::hitTest(const Engine& engine, Vec2 pixel, Vec2 screenSize) {
    auto order = drawOrder(engine);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        UiRect* r = *it;
        if (!visible(*r)) continue;
        bool takes = r->blocksPointer || clickable(r->gameObject().getComponent<Button>());
        if (takes && r->screenRect(screenSize).contains(pixel)) return r;
    }
    return nullptr;
}

Button* UiSystem::buttonAt(const Engine& engine, Vec2 pixel, Vec2 screenSize) {
    UiRect* hit = hitTest(engine, pixel, screenSize);
    if (hit == nullptr) return nullptr;
    auto* b = hit->gameObject().getComponent<Button>();
    return clickable(b) ? b : nullptr;
}

std::optional<Vec2> UiSystem::buttonCenter(const Button& button, Vec2 screenSize) {
    auto* r = button.gameObject().getComponent<UiRect>();
    if (r == nullptr) return std::nullopt;
    return r->screenRect(screenSize).center();
}

bool UiSystem::press(Engine& engine, Vec2 pixel, Vec2 screenSize) {
    UiRect* hit = hitTest(engine, pixel, screenSize);
    if (hit == nullptr) return false;
    if (auto* b = hit->gameObject().getComponent<Button>(); clickable(b)) {
        if (b->click()) ++m_clicks;
    }
    return true;
}

} // namespace ghost

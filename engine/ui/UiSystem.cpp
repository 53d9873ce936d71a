/*
 * Routes pointer presses and navigation keys to the buttons on screen. Both paths start from the
 * same draw order, a walk over the object tree that lists what is drawn later further back; read
 * from the end, it gives the top-most rect first. A press goes to the top rect that takes it,
 * while keys act within the top scope, whose focused button is remembered between frames and
 * checked again on each use. Orders are built afresh per call, since a click may change the tree.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"

namespace ghost {

namespace {

bool visible(const UiRect& r) {
    return r.enabled() && r.gameObject().activeInHierarchy();
}

/// Objects in the order of their rects' layers (none: 0), each keeping its place among its
/// layer; every object's layer is looked up once, not at every comparison of the sort.
template <class Objects> std::vector<std::pair<int, GameObject*>> byLayer(const Objects& objects) {
    std::vector<std::pair<int, GameObject*>> out;
    for (GameObject* o : objects) {
        const auto* r = o->template getComponent<UiRect>();
        out.emplace_back(r != nullptr ? r->layer : 0, o);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Adds parents before children and finishes one child's subtree before the next, so a layer orders
// siblings only. An inactive object drops its whole subtree; a disabled rect leaves out just
// itself.
void collect(GameObject& object, std::vector<UiRect*>& out) {
    if (!object.activeSelf()) return;
    if (auto* r = object.getComponent<UiRect>(); r != nullptr && r->enabled()) out.push_back(r);
    for (const auto& [layer, kid] : byLayer(object.children()))
        collect(*kid, out);
}

bool clickable(const Button* b) {
    return b != nullptr && b->enabled() && b->interactable();
}

} // namespace

UiSystem& UiSystem::install(Engine& engine) {
    return engine.installUi();
}

void UiSystem::beginFrame(Engine& engine, Input& input) {
    if (input.pointerDown()) {
        // A press hides the focus, so the next arrow key shows it again before it moves anything.
        m_focusVisible = false;
        // A press no rect takes is left for the level.
        if (press(engine, input.pointerPosition(), input.screenSize())) input.consumePointer();
    }
    // Comes after the press because a click handler may have opened or closed a panel; navigate
    // builds its own order.
    navigate(engine, input);
}

GameObject* UiSystem::topScope(const Engine& engine) {
    return topScopeIn(drawOrder(engine));
}

GameObject* UiSystem::topScopeIn(const std::vector<UiRect*>& order) {
    // From the top down; a rect that lies in no scope is passed over and the search goes on below
    // it.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        UiRect* r = *it;
        if (!visible(*r)) continue;
        // The scope of the top-most rect that lies in one: its nearest marked panel, else
        // the nearest panel that blocks the pointer. A blocking box inside a marked panel
        // belongs to that panel's scope.
        GameObject* blocking = nullptr;
        for (GameObject* up = &r->gameObject(); up != nullptr; up = up->parent()) {
            if (up->getComponent<FocusScope>() != nullptr) return up;
            const auto* ur = up->getComponent<UiRect>();
            if (blocking == nullptr && ur != nullptr && ur->blocksPointer) blocking = up;
        }
        if (blocking != nullptr) return blocking;
    }
    return nullptr;
}

std::vector<Button*> UiSystem::focusable(const Engine& engine) {
    const auto order = drawOrder(engine);
    return focusableIn(order, topScopeIn(order));
}

// Keeps the draw order, which focusedIn relies on for its defaults. Each button found here has a
// UiRect on its object, so callers use that rect without a null test.
std::vector<Button*> UiSystem::focusableIn(const std::vector<UiRect*>& order, const GameObject* scope) {
    std::vector<Button*> out;
    if (scope == nullptr) return out;
    for (UiRect* r : order) {
        if (!visible(*r)) continue;
        auto* b = r->gameObject().getComponent<Button>();
        if (!clickable(b)) continue;
        // The walk starts at the button's own object, so a button on the scope object itself
        // belongs to it.
        for (const GameObject* o = &r->gameObject(); o != nullptr; o = o->parent())
            if (o == scope) {
                out.push_back(b);
                break;
            }
    }
    return out;
}

Button* UiSystem::focused(const Engine& engine) {
    return focusedIn(drawOrder(engine));
}

Button* UiSystem::focusedIn(const std::vector<UiRect*>& order) {
    GameObject* scope = topScopeIn(order);
    auto buttons = focusableIn(order, scope);
    Button* current = m_focus.get();
    // The remembered button counts only while its scope is still on top and it can still be
    // clicked; one that was hidden or disabled loses the focus.
    if (scope == m_focusScope.get() && current != nullptr &&
        std::find(buttons.begin(), buttons.end(), current) != buttons.end())
        return current;
    // A scope newly on top (or a focus gone) starts at its chosen first button.
    m_focusScope = scope != nullptr ? scope->ref() : ObjectRef();
    Button* first = nullptr;
    // The chosen button must be in the list as well; otherwise the first main action in draw order
    // is taken, then simply the first button.
    if (auto* fs = scope != nullptr ? scope->getComponent<FocusScope>() : nullptr)
        if (Button* b = fs->firstFocus.get();
            b != nullptr && std::find(buttons.begin(), buttons.end(), b) != buttons.end())
            first = b;
    for (Button* b : buttons)
        if (first == nullptr && b->gameObject().getComponent<UiRect>()->mainAction) first = b;
    if (first == nullptr && !buttons.empty()) first = buttons.front();
    m_focus = first != nullptr ? first->gameObject().getComponentRef<Button>() : ComponentRef<Button>();
    return first;
}

void UiSystem::navigate(Engine& engine, Input& input) {
    const NavDirection step = input.navigatePressed();
    const bool confirm = input.confirmPressed();
    const bool cancel = input.cancelPressed();
    const Vec2 screen = input.screenSize();
    // Nothing below changes what is shown until a button is clicked: one order serves.
    const auto order = drawOrder(engine);
    GameObject* scope = topScopeIn(order);
    // With no scope on screen the keys are not consumed and stay with the level.
    if (scope == nullptr) return;
    // The level behind a panel neither steers nor pauses on these keys.
    input.consumeNavigation();
    Button* current = focusedIn(order);
    // Going back wins over a step or a confirm in the same frame.
    if (cancel) {
        if (auto* fs = scope->getComponent<FocusScope>())
            if (Button* b = fs->cancelButton.get(); b != nullptr && b->click()) ++m_clicks;
        // Nothing is read from the order after a click, as its handler may have changed the
        // objects in it.
        return;
    }
    if (step == NavDirection::None && !confirm) return;
    if (!m_focusVisible) {
        // The first key shows where the focus is; only then do keys move or click it.
        m_focusVisible = true;
        // A step is used up by showing the focus; a confirm without a step goes on to the click
        // below.
        if (step != NavDirection::None) return;
    }
    if (confirm) {
        if (current != nullptr && current->click()) ++m_clicks;
        return;
    }
    if (current == nullptr) return;
    // The nearest button whose centre lies in the step's direction, a sideways offset
    // counting double, so a step goes to the neighbour a player sees there.
    const Vec2 from = current->gameObject().getComponent<UiRect>()->screenRect(screen).center();
    const Vec2 dir = step == NavDirection::Up     ? Vec2{0, -1}
                     : step == NavDirection::Down ? Vec2{0, 1}
                     : step == NavDirection::Left ? Vec2{-1, 0}
                                                  : Vec2{1, 0};
    Button* best = nullptr;
    float bestScore = 0.0f;
    for (Button* b : focusableIn(order, scope)) {
        if (b == current) continue;
        const Vec2 to = b->gameObject().getComponent<UiRect>()->screenRect(screen).center();
        // Stepping right from (100, 100), a button at (300, 100) has along 200 and across 0, score
        // 200. One at (180, 170) has 80 and 70, score 220, and loses although it is closer.
        const float along = (to.x - from.x) * dir.x + (to.y - from.y) * dir.y;
        const float across = std::abs((to.x - from.x) * dir.y - (to.y - from.y) * dir.x);
        // Leaves out buttons behind the start and those level with it, with a pixel of tolerance
        // for rounding.
        if (along <= 1.0f) continue;
        const float score = along + 2.0f * across;
        // On equal scores the earlier button in draw order stays.
        if (best == nullptr || score < bestScore) {
            best = b;
            bestScore = score;
        }
    }
    if (best != nullptr) m_focus = best->gameObject().getComponentRef<Button>();
}

std::vector<UiRect*> UiSystem::drawOrder(const Engine& engine) {
    std::vector<GameObject*> roots;
    // Starts from the roots only, since collect() reaches the children itself; roots waiting to be
    // destroyed are left out with all below them.
    for (auto* o : engine.allObjects())
        if (o->parent() == nullptr && !o->destroyPending()) roots.push_back(o);
    std::vector<UiRect*> out;
    for (const auto& [layer, root] : byLayer(roots))
        collect(*root, out);
    return out;
}

UiRect* UiSystem::hitTest(const Engine& engine, Vec2 pixel, Vec2 screenSize) {
    auto order = drawOrder(engine);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        UiRect* r = *it;
        if (!visible(*r)) continue;
        // Plain decoration lets a press through, and so does a button that is disabled or not
        // interactable, unless its rect blocks the pointer.
        bool takes = r->blocksPointer || clickable(r->gameObject().getComponent<Button>());
        if (takes && r->screenRect(screenSize).contains(pixel)) return r;
    }
    return nullptr;
}

Button* UiSystem::buttonAt(const Engine& engine, Vec2 pixel, Vec2 screenSize) {
    UiRect* hit = hitTest(engine, pixel, screenSize);
    if (hit == nullptr) return nullptr;
    auto* b = hit->gameObject().getComponent<Button>();
    // A blocking panel on top gives null here, even with a button beneath it.
    return clickable(b) ? b : nullptr;
}

std::optional<Vec2> UiSystem::buttonCenter(const Button& button, Vec2 screenSize) {
    auto* r = button.gameObject().getComponent<UiRect>();
    // Only the rect is needed: a hidden or disabled button still gets a centre.
    if (r == nullptr) return std::nullopt;
    return r->screenRect(screenSize).center();
}

bool UiSystem::press(Engine& engine, Vec2 pixel, Vec2 screenSize) {
    UiRect* hit = hitTest(engine, pixel, screenSize);
    if (hit == nullptr) return false;
    if (auto* b = hit->gameObject().getComponent<Button>(); clickable(b)) {
        if (b->click()) ++m_clicks;
    }
    // True for a blocking panel as well, so a press on its empty area does not reach the level.
    return true;
}

} // namespace ghost

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/GameManager.h"
#include "game/LevelIntro.h"
#include "game/Scenes.h"
#include "game/Showcase.h"

namespace ghost::game {
namespace {

constexpr std::array<Vec2, 5> SHAPES{Vec2{1280, 720}, Vec2{1000, 900}, Vec2{900, 1000}, Vec2{720, 1280},
                                     Vec2{640, 360}};
/// Pixels two rects may share along an edge, for rounding.
constexpr float SLACK = 0.5f;

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x + SLACK < b.x + b.w && b.x + SLACK < a.x + a.w && a.y + SLACK < b.y + b.h &&
           b.y + SLACK < a.y + a.h;
}

bool drawsSomething(const UiRect& r) {
    if (r.fill.visible() || r.border.visible() || !r.figureId.empty()) return true;
    if (r.gameObject().getComponent<Button>() != nullptr) return true;
    const auto* label = r.gameObject().getComponent<TextLabel>();
    return label != nullptr && label->enabled() && !label->text().empty();
}

bool isAncestor(const GameObject* a, const GameObject* of) {
    for (const GameObject* o = of->parent(); o != nullptr; o = o->parent())
        if (o == a) return true;
    return false;
}

/// The panel over the game an element belongs to (it may cover what lies below it), or null.
const GameObject* modalOf(const GameObject& object) {
    for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
        if (const auto* r = o->getComponent<UiRect>(); r != nullptr && r->blocksPointer) return o;
        // The level's title card lies over the field on purpose, for its first seconds only.
        if (o->getComponent<LevelIntro>() != nullptr) return o;
    }
    return nullptr;
}

std::string describe(const ScreenRect& r) {
    std::ostringstream out;
    out << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
    return out.str();
}

/// One picture a player can meet: a scene, or a pose over its scene, on a day.
struct View {
    std::string scene;
    std::string pose;
    int day = 1;
    std::string name() const { return (pose.empty() ? scene : pose) + " day " + std::to_string(day); }
};

class ScreenLayout : public testsupport::GameTest {
protected:
    std::vector<View> views() {
        std::vector<View> out;
        for (const std::string& scene : engine().sceneNames()) {
            out.push_back({scene, "", 1});
            // The last day's field is the largest.
            if (scene == "Game") out.push_back({scene, "", 36});
        }
        for (const std::string& pose : Showcase::poses())
            out.push_back({Showcase::sceneOf(pose), pose, 1});
        return out;
    }

    /// Lays view out on screen and reports every element that leaves the screen, overlaps
    /// another of its own layer, or (outside a panel) overlaps the level's field.
    void check(const View& view, Vec2 screen) {
        start(ghost::testing::HeadlessOptions{});
        startSdk();
        Input::of(engine()).setScreenSize(screen);
        engine().preferences().setInt(GameManager::LEVEL_KEY, view.day - 1);
        engine().loadSceneNow(view.scene);
        step(3);
        if (!view.pose.empty()) {
            ASSERT_TRUE(Showcase::show(engine(), view.pose)) << view.name();
        }
        step(3);
        const std::string where = view.name() + " at " + std::to_string(static_cast<int>(screen.x)) + "x" +
                                  std::to_string(static_cast<int>(screen.y)) + ": ";

        struct Element {
            const UiRect* rect;
            ScreenRect box;
            const GameObject* modal;
        };
        std::vector<Element> elements;
        for (const UiRect* r : UiSystem::drawOrder(engine())) {
            if (!r->gameObject().activeInHierarchy() || !drawsSomething(*r)) continue;
            const ScreenRect box = r->screenRect(screen);
            // A backdrop or a shade over the whole screen is behind everything by design.
            if (box.x <= 0 && box.y <= 0 && box.x + box.w >= screen.x && box.y + box.h >= screen.y) continue;
            elements.push_back({r, box, modalOf(r->gameObject())});
            EXPECT_TRUE(box.x >= -SLACK && box.y >= -SLACK && box.x + box.w <= screen.x + SLACK &&
                        box.y + box.h <= screen.y + SLACK)
                << where << r->gameObject().name() << " " << describe(box) << " leaves the screen";
        }
        for (size_t i = 0; i < elements.size(); ++i)
            for (size_t j = i + 1; j < elements.size(); ++j) {
                const Element& a = elements[i];
                const Element& b = elements[j];
                const GameObject& ao = a.rect->gameObject();
                const GameObject& bo = b.rect->gameObject();
                if (isAncestor(&ao, &bo) || isAncestor(&bo, &ao) || a.modal != b.modal) continue;
                EXPECT_FALSE(overlap(a.box, b.box)) << where << ao.name() << " " << describe(a.box)
                                                    << " overlaps " << bo.name() << " " << describe(b.box);
            }

        const std::optional<ScreenRect> field = fieldRect();
        if (!field) return;
        for (const Element& e : elements) {
            if (e.modal != nullptr) continue;
            EXPECT_FALSE(overlap(e.box, *field))
                << where << e.rect->gameObject().name() << " " << describe(e.box) << " lies on the field "
                << describe(*field);
        }
    }

    /// The level's ground with its hedge, on screen; none outside a level.
    std::optional<ScreenRect> fieldRect() {
        if (GameManager::instance.get() == nullptr) return std::nullopt;
        Camera* camera = Camera::main();
        auto* fit = camera != nullptr ? camera->gameObject().getComponent<CameraFit>() : nullptr;
        if (fit == nullptr) return std::nullopt;
        const float hx = fit->area().x * 0.5f + 0.5f, hz = fit->area().y * 0.5f + 0.5f;
        const Vec2 a = camera->worldToScreen({-hx, 0, hz});
        const Vec2 b = camera->worldToScreen({hx, 0, -hz});
        return ScreenRect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    }
};

TEST_F(ScreenLayout, NothingOverlapsAnotherOrTheFieldOnAnyScreenShape) {
    for (const View& view : views())
        for (Vec2 screen : SHAPES)
            check(view, screen);
}

} // namespace
} // namespace ghost::game

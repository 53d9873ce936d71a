/*
 * Shows teaching lines one at a time and remembers which were learnt. start drops the lines
 * already learnt from the queue, and next moves the front one into the box; update then polls the
 * learned callback and, once the lesson is done and the minimum time is over, stores the mark and
 * calls next again. The general part knows nothing of the game's rules beyond the manager's
 * finished flag: buildForLevel supplies them as three callbacks that read tags and animator flags
 * from the scene.
 */
#include "game/Hints.h"

#include <algorithm>
#include <memory>

#include "engine/Engine.h"
#include "engine/PreferenceStore.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/render/Color.h"
#include "engine/ui/UiRect.h"
#include "game/GameManager.h"
#include "game/Looks.h"
#include "game/PlayerControl.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

// Each identifier is both the localization key and part of the preference key, as in
// "hint.hint_tap". Renaming one loses the marks players already have.
constexpr const char* TAP = "hint_tap";
constexpr const char* SPOOK = "hint_spook";
constexpr const char* LIGHT = "hint_light";

GameObject* ghostOf(Engine& engine) {
    auto* player = engine.findComponent<PlayerControl>();
    return player != nullptr ? &player->gameObject() : nullptr;
}

// A missing object or Animator reads as false, so callers need no check of their own.
bool animatorBool(const GameObject* object, const char* name) {
    const auto* a = object != nullptr ? object->getComponent<Animator>() : nullptr;
    return a != nullptr && a->getBool(name);
}

// Height is left out, so a lamp mounted high counts by its distance along the ground.
float distanceXZ(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

/// The active radar whose reach comes nearest the ghost, and how far its edge is from it.
std::optional<std::pair<GameObject*, float>> nearestCone(Engine& engine, Vec3 at) {
    std::optional<std::pair<GameObject*, float>> best;
    for (GameObject* radar : engine.findAllWithTag("Radar")) {
        if (!radar->activeInHierarchy()) continue;
        const auto* sector = radar->getComponent<SectorCollider>();
        const float reach = sector != nullptr ? sector->radius() : 0.0f;
        // Measured to the edge of the reach, not to the radar, and negative inside it. A radar 5 m
        // away with radius 4 has gap 1 and beats one 3 m away with radius 1, whose gap is 2. The
        // direction the cone faces plays no part.
        const float gap = distanceXZ(radar->transform().position(), at) - reach;
        if (!best || gap < best->second) best = std::pair{radar, gap};
    }
    return best;
}

std::optional<Vec3> nearestLiveHunter(Engine& engine, Vec3 at) {
    std::optional<Vec3> best;
    float bestDistance = 0.0f;
    for (GameObject* hunter : engine.findAllWithTag("Hunter")) {
        if (animatorBool(hunter, "Death")) continue;
        const Vec3 p = hunter->transform().position();
        // The first live hunter is taken through !best, since bestDistance still holds 0 and no
        // distance is below that.
        if (!best || distanceXZ(p, at) < bestDistance) {
            best = p;
            bestDistance = distanceXZ(p, at);
        }
    }
    return best;
}

} // namespace

// Levels 0 to 2 get all three lines and level 3 onwards only the light's. This is the full list;
// start takes out what was already learnt.
std::vector<std::string> Hints::forLevel(int32_t levelIndex) {
    if (levelIndex < 0) return {};
    if (levelIndex >= TEACHING_LEVELS) return {LIGHT};
    return {TAP, SPOOK, LIGHT};
}

std::vector<std::string> Hints::allIds() {
    return {TAP, SPOOK, LIGHT, "hint_shop"};
}

bool Hints::seen(const PreferenceStore& store, const std::string& id) {
    return store.getInt(KEY_PREFIX + id, 0) == 1;
}

void Hints::start() {
    std::erase_if(queue, [&](const std::string& id) { return seen(engine().preferences(), id); });
    next();
}

void Hints::next() {
    // Cleared first, so an empty queue leaves no identifier showing and the last line hides the
    // box.
    m_showing.clear();
    m_done = false;
    m_target.reset();
    if (!queue.empty()) {
        m_showing = queue.front();
        queue.erase(queue.begin());
        m_shownAt = engine().time().time;
        // Asked once per hint, so the target is a fixed point and does not follow a hunter that
        // walks on.
        if (locate) m_target = locate(m_showing);
        if (auto* label = text.get()) label->setText(Tarn::TARNLocalization::getString(m_showing));
    }
    if (auto* b = box.get()) b->setActive(!m_showing.empty());
}

void Hints::update() {
    auto& store = engine().preferences();
    // Handled before the finished check, because a catch also ends the level and the return below
    // would then skip the failed lesson.
    if (failed) {
        for (const std::string& id : failed()) {
            // Only the first catch after the lesson teaches again; a player who keeps being
            // caught has read it.
            if (!seen(store, id) || store.getInt(CAUGHT_KEY, 0) == 1) continue;
            store.setInt(CAUGHT_KEY, 1);
            store.deleteKey(KEY_PREFIX + id);
        }
    }
    auto* manager = GameManager::instance.get();
    // A lesson done less than MIN_SECONDS before the end is not stored, so its hint returns in a
    // later level.
    if (manager != nullptr && manager->finished) {
        if (auto* b = box.get()) b->setActive(false);
        return;
    }
    if (m_showing.empty()) return;
    // Asked every frame, so a lesson done in the hint's first moment still counts.
    if (!m_done && learned) m_done = learned(m_showing);
    const double age = engine().time().time - m_shownAt;
    if (m_done && age >= MIN_SECONDS) {
        // Stored before next, which replaces m_showing.
        store.setInt(KEY_PREFIX + m_showing, 1);
        next();
    }
}

Hints& Hints::build(Engine& engine, GameObject& canvas, std::vector<std::string> queue) {
    // Wide, in the column left of the level, clear of the ground and the ghost's start at its
    // bottom edge; tall, below the ground. The level's layout moves it where there is room.
    auto& box = engine.createObject("Hint", &canvas);
    auto& rect = looks::panel(box, UiLayout::at({0.0f, 0.5f}, {248, 180}, {24, 0}, {0, 0.5f}),
                              Color::hex(0x1B1F3B, 235));
    rect.border = Color::hex(0xF6E7B0, 200);
    rect.layer = 30;
    looks::portrait(box, UiLayout::at({0.5f, 1.0f}, {660, 96}, {0, -40}, {0.5f, 1}));
    auto& label = engine.createObject("Hint Text", &box);
    auto& text = looks::label(label, "", UiLayout::fill(), 30.0f);
    label.getComponent<UiRect>()->textColor = Color::hex(0xF6E7B0);
    box.setActive(false);

    // Sits on the canvas rather than the box, so hiding the box does not stop update.
    auto& hints = canvas.addComponent<Hints>();
    hints.queue = std::move(queue);
    hints.box = box.ref();
    hints.text = ComponentRef<TextLabel>(std::static_pointer_cast<TextLabel>(text.shared_from_this()));
    return hints;
}

Hints& Hints::buildForLevel(Engine& engine, GameObject& canvas, int32_t levelIndex) {
    Hints& hints = build(engine, canvas, forLevel(levelIndex));
    // The callbacks outlive this call and keep this pointer, so the engine must outlive the hints.
    // They look the ghost up each time, since buildGame makes the hints before the level exists.
    Engine* e = &engine;
    // The light is learnt by meeting a cone and getting away from it alive.
    auto coneCame = std::make_shared<bool>(false);
    hints.learned = [e, coneCame](const std::string& id) {
        GameObject* ghost = ghostOf(*e);
        if (ghost == nullptr) return false;
        if (id == TAP) return animatorBool(ghost, "isRunning");
        if (id == SPOOK) {
            auto hunters = e->findAllWithTag("Hunter");
            return std::any_of(hunters.begin(), hunters.end(),
                               [](GameObject* h) { return animatorBool(h, "Death"); });
        }
        // With a reach of 4 m, a ghost 5 m away has gap 1 and marks the cone as met; at 6 m the
        // gap is 2 and the lesson is learnt. Only meetings while this hint shows count, as learned
        // is not asked about it earlier.
        if (id == LIGHT) {
            if (animatorBool(ghost, "isDead")) return false;
            const auto cone = nearestCone(*e, ghost->transform().position());
            const bool near = cone && cone->second <= NEAR_METRES;
            if (near) *coneCame = true;
            return *coneCame && !near;
        }
        return false;
    };
    hints.failed = [e]() -> std::vector<std::string> {
        GameObject* ghost = ghostOf(*e);
        // The ghost must be dead and some hunter must have "isSeen" set; a death without that flag
        // fails no lesson.
        if (ghost == nullptr || !animatorBool(ghost, "isDead")) return {};
        auto hunters = e->findAllWithTag("Hunter");
        const bool seenByCone = std::any_of(hunters.begin(), hunters.end(),
                                            [](GameObject* h) { return animatorBool(h, "isSeen"); });
        return seenByCone ? std::vector<std::string>{LIGHT} : std::vector<std::string>{};
    };
    // The spook hint points nowhere once no live hunter is left, while the light hint falls back
    // to the ghost's own position when there is no active radar.
    hints.locate = [e](const std::string& id) -> std::optional<Vec3> {
        GameObject* ghost = ghostOf(*e);
        if (ghost == nullptr) return std::nullopt;
        const Vec3 at = ghost->transform().position();
        if (id == SPOOK) return nearestLiveHunter(*e, at);
        if (id == LIGHT) {
            if (auto cone = nearestCone(*e, at)) return cone->first->transform().position();
        }
        return at;
    };
    return hints;
}

} // namespace ghost::game

#include "game/Hints.h"

#include "engine/Engine.h"
#include "engine/PreferenceStore.h"
#include "engine/input/Input.h"
#include "engine/render/Color.h"
#include "engine/ui/UiRect.h"
#include "game/Looks.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

std::vector<std::string> Hints::forLevel(int32_t levelIndex) {
    if (levelIndex < 0 || levelIndex >= TEACHING_LEVELS) return {};
    return {"hint_tap", "hint_spook", "hint_light"};
}

bool Hints::seen(const PreferenceStore& store, const std::string& id) {
    return store.getInt(KEY_PREFIX + id, 0) == 1;
}

void Hints::start() {
    std::erase_if(queue, [&](const std::string& id) { return seen(engine().preferences(), id); });
    next();
}

void Hints::next() {
    m_showing.clear();
    if (!queue.empty()) {
        m_showing = queue.front();
        queue.erase(queue.begin());
        engine().preferences().setInt(KEY_PREFIX + m_showing, 1);
        m_shownAt = engine().time().time;
        if (auto* label = text.get()) label->setText(Tarn::TARNLocalization::getString(m_showing));
    }
    if (auto* b = box.get()) b->setActive(!m_showing.empty());
}

void Hints::update() {
    if (m_showing.empty()) return;
    const double age = engine().time().time - m_shownAt;
    // A tap the interface took (a button, the pause panel) is not the player's answer.
    const bool tapped = Input::of(engine()).pointerDown() && age >= MIN_SECONDS;
    if (tapped || age >= SHOW_SECONDS) next();
}

Hints& Hints::build(Engine& engine, GameObject& canvas, std::vector<std::string> queue) {
    // Wide, in the column left of the level, clear of the ground and the ghost's start at its
    // bottom edge; tall, below the ground.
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

    auto& hints = canvas.addComponent<Hints>();
    hints.queue = std::move(queue);
    hints.box = box.ref();
    hints.text = ComponentRef<TextLabel>(std::static_pointer_cast<TextLabel>(text.shared_from_this()));
    return hints;
}

} // namespace ghost::game

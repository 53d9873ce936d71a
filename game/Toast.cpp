/*
 * Keeps at most one live message on screen, found by its object's name. show() reuses the live
 * toast or builds a new one, then sets the text and restarts its clock; update() destroys the
 * object when the time is up.
 */
#include "game/Toast.h"

#include "engine/Engine.h"
#include "engine/render/Color.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "game/Looks.h"

namespace ghost::game {

namespace {
constexpr const char* OBJECT_NAME = "Toast";
}

Toast* Toast::current(const Engine& engine) {
    GameObject* object = engine.findObject(OBJECT_NAME);
    // An object already marked for destruction does not count; otherwise show() would write its
    // text into a toast about to vanish.
    return object != nullptr && !object->destroyPending() ? object->getComponent<Toast>() : nullptr;
}

Toast& Toast::show(Engine& engine, const std::string& text) {
    Toast* toast = current(engine);
    if (toast == nullptr) {
        auto& object = engine.createObject(OBJECT_NAME);
        auto& rect = looks::panel(object, UiLayout::at({0.5f, 1.0f}, {760, 84}, {0, -120}, {0.5f, 1}),
                                  Color::hex(0x1B1F3B, 235));
        rect.border = Color::hex(0xF6E7B0, 220);
        rect.cornerRadius = 20.0f;
        rect.layer = 60;
        looks::portrait(object, UiLayout::at({0.5f, 1.0f}, {680, 120}, {0, -200}, {0.5f, 1}));
        auto& label = engine.createObject("Toast Text", &object);
        looks::label(label, "", UiLayout::fill(), 28.0f);
        toast = &object.addComponent<Toast>();
    }
    toast->m_text = text;
    // New and reused toasts both get a fresh start time: shown at 10.0 and replaced at 12.0, the
    // toast goes at 15.5.
    toast->m_shownAt = engine.time().realTime;
    if (auto* label = toast->gameObject().findChild("Toast Text")->getComponent<TextLabel>())
        label->setText(text);
    return *toast;
}

void Toast::update() {
    if (engine().time().realTime - m_shownAt >= SHOW_SECONDS) engine().destroy(gameObject());
}

} // namespace ghost::game

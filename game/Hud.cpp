/*
 * Builds the level's heads-up line and its pause panel under one canvas, then keeps the count of
 * hunters still to spook up to date. The layout is made once: labels and buttons first, then Hud
 * and PauseMenu on the canvas itself, then the panel whose buttons are bound to that menu. After
 * that Hud rewrites the hunters label on each update from the scene's tagged objects, while the
 * day and coin labels go back to the caller in HudParts to be filled elsewhere. The panel is left
 * inactive, and the pause button reaches the menu through a component reference.
 */
#include "game/Hud.h"

#include <string>

#include "engine/Engine.h"
#include "engine/anim/Animator.h"
#include "engine/render/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/UiRect.h"
#include "game/Looks.h"
#include "game/PauseMenu.h"
#include "game/Scenes.h"
#include "game/SoundSwitch.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

using Tarn::TARNLocalization;

// Adds one button to the panel's column, centred, with its upper edge top units below the
// parent's. The callers step by 84, which is the 68 of the button and a gap of 16; the last one,
// at 362, ends at 430 inside the box of 460.
GameObject& pauseButtonOf(Engine& engine, GameObject& parent, const std::string& name,
                          const std::string& caption, float top) {
    auto& object = engine.createObject(name, &parent);
    looks::button(object, caption, UiLayout::at({0.5f, 0.0f}, {360, 68}, {0, top}, {0.5f, 0}));
    return object;
}

/// The pause panel: a dimmed screen that takes every press, with its buttons in a box.
GameObject& buildPausePanel(Engine& engine, GameObject& canvas, PauseMenu& menu) {
    auto& shade = engine.createObject("PauseUI", &canvas);
    auto& shadeRect = looks::panel(shade, UiLayout::fill(), Color::hex(0x10142A, 170), true);
    // The level intro band sits on layer 30, so the panel needs a higher one to cover it when both
    // are showing.
    shadeRect.layer = 45;
    shadeRect.cornerRadius = 0.0f;
    auto& box = engine.createObject("Pause Box", &shade);
    auto& boxRect =
        looks::panel(box, UiLayout::at({0.5f, 0.5f}, {460, 460}), Color::hex(0x26314A, 245), true);
    boxRect.border = Color::hex(0xFFFFFF, 160);
    auto& heading = engine.createObject("Pause Heading", &box);
    looks::label(heading, TARNLocalization::getString("paused"),
                 UiLayout::at({0.5f, 0.0f}, {420, 70}, {0, 24}, {0.5f, 0}), 44.0f);

    auto& resume = pauseButtonOf(engine, box, "Resume", TARNLocalization::getString("resume"), 110);
    looks::mainAction(resume);
    auto& retry = pauseButtonOf(engine, box, "Pause Retry", TARNLocalization::getString("retry"), 194);
    auto& home = pauseButtonOf(engine, box, "Pause Menu", TARNLocalization::getString("menu"), 278);
    auto& sound = pauseButtonOf(engine, box, "Pause Sound", TARNLocalization::getString("sound"), 362);
    bind(*resume.getComponent<Button>(), menu, &PauseMenu::resume);
    // Cancelling within the panel's focus scope counts as pressing Resume, so both ways out of the
    // pause run the same handler.
    shade.addComponent<FocusScope>().cancelButton = resume.getComponentRef<Button>();
    bind(*retry.getComponent<Button>(), menu, &PauseMenu::retry);
    bind(*home.getComponent<Button>(), menu, &PauseMenu::toMenu);

    // The switch wakes while the panel is still active, so its toggle runs before the icon
    // follows it.
    auto& soundSwitch = sound.addComponent<SoundSwitch>();
    // The click handler holds the switch weakly: it does not keep the component alive, and a click
    // after the switch is gone finds nothing to lock and does nothing. The static_cast in the
    // handler is valid because this pointer was taken from a SoundSwitch.
    std::weak_ptr<Component> weakSwitch = soundSwitch.weak_from_this();
    auto showSound = [weakSwitch] {
        if (auto s = weakSwitch.lock()) {
            auto& sw = static_cast<SoundSwitch&>(*s);
            sw.gameObject().getComponent<UiRect>()->figureId = sw.isOn() ? "sound_on" : "sound_off";
        }
    };
    sound.getComponent<Button>()->addClickHandler(showSound);
    // Handlers run on a click only, so this call gives the button the icon that matches the
    // setting it starts with.
    showSound();
    shade.setActive(false);
    return shade;
}

} // namespace

// Counts the objects tagged "Hunter" whose animator has not set "Death". With three tagged
// hunters, one of them in its death pose, the result is 2, although all three are still in the
// scene.
int Hud::huntersToSpook(const Engine& engine) {
    int left = 0;
    for (GameObject* hunter : engine.findAllWithTag("Hunter")) {
        // A hunter without an Animator cannot show that it was spooked, so it counts as still
        // left.
        auto* animator = hunter->getComponent<Animator>();
        if (animator == nullptr || !animator->getBool("Death")) ++left;
    }
    return left;
}

void Hud::update() {
    // The count is taken anew from the scene on each update, so nothing has to tell the HUD about
    // a spook. The reference gives null when there is no label, and the update is then skipped.
    if (auto* label = huntersLeft.get()) label->setText(std::to_string(huntersToSpook(engine())));
}

HudParts buildHud(Engine& engine, GameObject& canvas) {
    HudParts parts;
    // Wide: day, hunters, coins and pause along the top edge. Tall: the day and the hunters
    // on the left, pause and coins on the right, two lines deep.
    auto& day = engine.createObject("Day", &canvas);
    parts.day = &looks::label(day, "", UiLayout::at({0.0f, 0.0f}, {250, 60}, {24, 20}, {0, 0}), 36.0f);
    // Set after looks::label, because the UiRect being changed has to be on the object already.
    day.getComponent<UiRect>()->align = TextAlign::Left;
    looks::portrait(day, UiLayout::at({0.0f, 0.0f}, {250, 60}, {24, 24}, {0, 0}));

    // The hunter's figure is taller than wide, so its icon gets a small box of its own.
    auto& hunters = engine.createObject("Hunters Left", &canvas);
    looks::panel(hunters, UiLayout::at({0.5f, 0.0f}, {140, 60}, {0, 20}, {0.5f, 0}), Color::clear());
    // In the tall layout the day label ends at 24 + 60 = 84, so an offset of 96 puts the hunters
    // on a second line with 12 units between them.
    looks::portrait(hunters, UiLayout::at({0.0f, 0.0f}, {140, 60}, {24, 96}, {0, 0}));
    auto& huntersIcon = engine.createObject("Hunters Icon", &hunters);
    looks::panel(huntersIcon, UiLayout::at({0.0f, 0.5f}, {30, 30}, {14, 4}, {0, 0.5f}), Color::clear())
        .figureId = "hunter";
    auto& huntersCount = engine.createObject("Hunters Count", &hunters);
    // The icon covers 14 to 44 of the panel's width; the count starts at 52 and ends at 140,
    // exactly the panel's right edge. Widening one means moving the other.
    auto& huntersLabel =
        looks::label(huntersCount, "", UiLayout::at({0.0f, 0.5f}, {88, 60}, {52, 0}, {0, 0.5f}), 36.0f);
    huntersCount.getComponent<UiRect>()->align = TextAlign::Left;

    auto& coins = engine.createObject("Coins", &canvas);
    // The wide pause button takes the 72 units that start 24 from the right edge, so it reaches
    // 96. Ending the coins at 120 leaves a gap of 24.
    parts.coins =
        &looks::coinCounter(coins, UiLayout::at({1.0f, 0.0f}, {170, 60}, {-120, 20}, {1, 0}), 36.0f);
    looks::portrait(coins, UiLayout::at({1.0f, 0.0f}, {170, 60}, {-24, 96}, {1, 0}));

    auto& pauseButton = engine.createObject("Pause", &canvas);
    looks::button(pauseButton, "", UiLayout::at({1.0f, 0.0f}, {72, 68}, {-24, 16}, {1, 0}));
    pauseButton.getComponent<UiRect>()->figureId = "pause";
    looks::portrait(pauseButton, UiLayout::at({1.0f, 0.0f}, {72, 68}, {-24, 20}, {1, 0}));

    auto& hud = canvas.addComponent<Hud>();
    hud.huntersLeft =
        ComponentRef<TextLabel>(std::static_pointer_cast<TextLabel>(huntersLabel.shared_from_this()));
    // The menu must exist before buildPausePanel runs, since the panel's buttons are bound to its
    // methods.
    auto& menu = canvas.addComponent<PauseMenu>();
    menu.pauseButton = pauseButton.ref();
    menu.panel = buildPausePanel(engine, canvas, menu).ref();
    // The handler keeps a component reference and looks the menu up on each click, so a press does
    // nothing when the menu is no longer there.
    pauseButton.getComponent<Button>()->addClickHandler(
        [ref = ComponentRef<PauseMenu>(std::static_pointer_cast<PauseMenu>(menu.shared_from_this()))] {
            if (auto* m = ref.get()) m->pause();
        });
    parts.pause = &menu;
    return parts;
}

} // namespace ghost::game

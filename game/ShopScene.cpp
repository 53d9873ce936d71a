/*
 * Assembles the shop scene: camera, character manager, canvas widgets, the row of characters, the
 * decor around it and a hint. buildShop() runs the builders in a fixed order, and a ShopWidgets
 * value carries the pointers from those that create widgets to those that need them. The row takes
 * references to the finished labels and buttons, and the decor and the hint then take a reference
 * to the row's scroller. Most widgets get two layouts, one for a wide screen and one for a tall
 * one.
 */
#include <memory>
#include <optional>

#include "engine/audio/AudioSource.h"
#include "engine/render/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/TextLabel.h"
#include "game/Character.h"
#include "game/CharacterData.h"
#include "game/CharacterManager.h"
#include "game/CharacterScroller.h"
#include "game/GameSounds.h"
#include "game/Hints.h"
#include "game/Looks.h"
#include "game/SceneData.h"
#include "game/Scenes.h"
#include "game/ShopDecor.h"
#include "game/SurvivingInstance.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

namespace {

using Tarn::TARNLocalization;

// Each field is passed as its own fallback, so a value the scene data lacks keeps the scroller's
// default.
void applyTuning(CharacterScroller& s, const SceneData& data) {
    s.minScale = data.getFloat("minScale", s.minScale);
    s.maxScale = data.getFloat("maxScale", s.maxScale);
    s.characterSpace = data.getFloat("characterSpace", s.characterSpace);
    s.moveForwardAmount = data.getFloat("moveForwardAmount", s.moveForwardAmount);
    s.swipeThresholdX = data.getFloat("swipeThresholdX", s.swipeThresholdX);
    s.swipeThresholdY = data.getFloat("swipeThresholdY", s.swipeThresholdY);
    s.rotateSpeed = data.getFloat("rotateSpeed", s.rotateSpeed);
    s.snapTime = data.getFloat("snapTime", s.snapTime);
    s.resetRotateSpeed = data.getFloat("resetRotateSpeed", s.resetRotateSpeed);
    s.scrollSpeedFactor = data.getFloat("scrollSpeedFactor", s.scrollSpeedFactor);
    s.centerPoint = data.getVec3("centerPoint", s.centerPoint);
    s.originalScale = data.getVec3("originalScale", s.originalScale);
    s.originalRotation = data.getVec3("originalRotation", s.originalRotation);
}

/// The shop's widgets that the row of characters and the decor are wired to; owned by the
/// scene, pointers valid while it lasts.
struct ShopWidgets {
    // Must be set before any builder runs, since they all place their widgets under it; the other
    // pointers stay null until their builder has filled them in.
    GameObject* canvas = nullptr;
    TextLabel* coinLabel = nullptr;
    GameObject* price = nullptr;
    TextLabel* priceLabel = nullptr;
    GameObject* priceIcon = nullptr;
    GameObject* select = nullptr;
    GameObject* unlock = nullptr;
    GameObject* lock = nullptr;
    GameObject* back = nullptr;
};

// On a tall screen the coins take the top line and the title the one below.
void buildTitleAndCoins(Engine& engine, ShopWidgets& ui) {
    GameObject& canvas = *ui.canvas;
    auto& title = engine.createObject("Title", &canvas);
    looks::label(title, TARNLocalization::getString("selectchar"),
                 UiLayout::at({0.5f, 0.0f}, {400, 80}, {0, 30}, {0.5f, 0}), 48.0f);
    // The tall layout puts the coins at 24 with a height of 60, so they end at 84 and the title at
    // 100 clears them.
    looks::portrait(title, UiLayout::at({0.5f, 0.0f}, {640, 80}, {0, 100}, {0.5f, 0}));
    auto& coins = engine.createObject("Coins", &canvas);
    ui.coinLabel =
        &looks::coinCounter(coins, UiLayout::at({1.0f, 0.0f}, {170, 60}, {-24, 30}, {1, 0}), 34.0f);
    looks::portrait(coins, UiLayout::at({1.0f, 0.0f}, {170, 60}, {-24, 24}, {1, 0}));
}

// The price reads as the coin icon with the amount beside it.
void buildPrice(Engine& engine, ShopWidgets& ui) {
    GameObject& canvas = *ui.canvas;
    auto& price = engine.createObject("Price", &canvas);
    ui.price = &price;
    // Starts empty; the scroller receives this label as its priceText in buildCharacterRow.
    ui.priceLabel =
        &looks::label(price, "", UiLayout::at({0.5f, 1.0f}, {120, 56}, {-8, -150}, {0, 1}), 36.0f);
    // Left-aligned so the amount starts right beside the icon however many digits it has. The icon
    // is 48 wide and centred on -40, so it ends at -16, and the label begins at -8.
    price.getComponent<UiRect>()->align = TextAlign::Left;
    looks::portrait(price, UiLayout::at({0.5f, 1.0f}, {120, 56}, {-8, -290}, {0, 1}));
    auto& priceIcon = engine.createObject("Price Icon", &canvas);
    ui.priceIcon = &priceIcon;
    // A clear fill leaves only the coin figure visible.
    looks::panel(priceIcon, UiLayout::at({0.5f, 1.0f}, {48, 48}, {-40, -154}, {0.5f, 1}), Color::clear())
        .figureId = "coin_icon";
    looks::portrait(priceIcon, UiLayout::at({0.5f, 1.0f}, {48, 48}, {-40, -294}, {0.5f, 1}));
}

// Select, Unlock and Lock share one place; on a tall screen it stands above Back instead of
// sharing the bottom edge with it.
void buildChoiceButtons(ShopWidgets& ui) {
    GameObject& canvas = *ui.canvas;
    const UiLayout choiceLandscape = UiLayout::at({0.5f, 1.0f}, {300, 76}, {0, -56}, {0.5f, 1});
    // Back is 68 high and stands 72 above the bottom edge, so it reaches 140; the choice buttons
    // start at 176 and leave a gap of 36.
    const UiLayout choicePortrait = UiLayout::at({0.5f, 1.0f}, {360, 84}, {0, -176}, {0.5f, 1});
    auto& select =
        looks::buttonObject(canvas, "Select", TARNLocalization::getString("select"), choiceLandscape);
    auto& unlock =
        looks::buttonObject(canvas, "Unlock", TARNLocalization::getString("unlock"), choiceLandscape);
    auto& lock = looks::buttonObject(canvas, "Lock", TARNLocalization::getString("locked"), choiceLandscape);
    for (GameObject* choice : {&select, &unlock, &lock})
        looks::portrait(*choice, choicePortrait);
    looks::mainAction(unlock);
    looks::mainAction(select);
    lock.getComponent<UiRect>()->fill = Color::hex(0x555A66);
    // Lock only tells the player the state: it cannot be pressed, and buildCharacterRow binds no
    // handler to it.
    lock.getComponent<Button>()->setInteractable(false);
    auto& back = looks::buttonObject(canvas, "Exit", TARNLocalization::getString("back"),
                                     UiLayout::at({0.0f, 1.0f}, {200, 64}, {24, -56}, {0, 1}));
    looks::portrait(back, UiLayout::at({0.5f, 1.0f}, {240, 68}, {0, -72}, {0.5f, 1}));

    // Back becomes the scope's cancel button here, but its click handler is bound later, in
    // buildCharacterRow.
    canvas.addComponent<FocusScope>().cancelButton = back.getComponentRef<Button>();
    ui.select = &select;
    ui.unlock = &unlock;
    ui.lock = &lock;
    ui.back = &back;
}

// Needs the coin, price and button pointers of ui filled in, as it dereferences them without a
// check; call it after the three widget builders.
CharacterScroller& buildCharacterRow(Engine& engine, const SceneData& data, const ShopWidgets& ui) {
    auto& row = engine.createObject("Characters");
    // Inactive while it is being wired, so the row first becomes active with its tuning,
    // references, template and button handlers all in place.
    row.setActive(false);
    auto& scroller = row.addComponent<CharacterScroller>();
    applyTuning(scroller, data);
    scroller.totalCoins = refOf(*ui.coinLabel);
    scroller.priceText = refOf(*ui.priceLabel);
    scroller.priceImg = ui.priceIcon->ref();
    scroller.selectButon = ui.select->ref();
    scroller.unlockButton = ui.unlock->ref();
    scroller.lockButton = ui.lock->ref();
    // Makes one model per definition under the parent it is given. It captures nothing and takes
    // the engine from the parent, so it stays valid after this function returns.
    scroller.characterTemplate = [](const CharacterDef& def, GameObject& parent) -> GameObject& {
        auto& model = parent.engine().createObject(def.name, &parent);
        model.addComponent<Character>(def.name, def.price, def.isFree);
        looks::character(model, def, true);
        return model;
    };
    bind(*ui.select->getComponent<Button>(), scroller, &CharacterScroller::SelectButton);
    bind(*ui.unlock->getComponent<Button>(), scroller, &CharacterScroller::UnlockButton);
    bind(*ui.back->getComponent<Button>(), scroller, &CharacterScroller::Exit);
    row.setActive(true);
    return scroller;
}

// Below the row on a wide screen, so they never cover a character; beside it on a tall one.
void buildArrows(CharacterScroller& scroller, GameObject& canvas, ShopDecor& decor) {
    auto& left = looks::buttonObject(canvas, "Arrow Left", "<",
                                     UiLayout::at({0.0f, 0.5f}, {80, 96}, {24, 170}, {0, 0.5f}));
    looks::portrait(left, UiLayout::at({0.0f, 0.5f}, {80, 96}, {24, 0}, {0, 0.5f}));
    auto& right = looks::buttonObject(canvas, "Arrow Right", ">",
                                      UiLayout::at({1.0f, 0.5f}, {80, 96}, {-24, 170}, {1, 0.5f}));
    looks::portrait(right, UiLayout::at({1.0f, 0.5f}, {80, 96}, {-24, 0}, {1, 0.5f}));
    // Makes a click handler for a given step. The handler holds a reference rather than a pointer,
    // so a click after the scroller is gone does nothing.
    auto turn = [ref = refOf(scroller)](int step) {
        return [ref, step] {
            if (auto* s = ref.get()) s->turnBy(step);
        };
    };
    // One step back for the left arrow, one step on for the right.
    left.getComponent<Button>()->addClickHandler(turn(-1));
    right.getComponent<Button>()->addClickHandler(turn(1));
    decor.leftArrow = left.ref();
    decor.rightArrow = right.ref();
}

void buildChosenMark(Engine& engine, GameObject& canvas, ShopDecor& decor) {
    auto& chosen = engine.createObject("Chosen Mark", &canvas);
    looks::label(chosen, TARNLocalization::getString("selected"),
                 UiLayout::at({0.5f, 0.0f}, {220, 48}, {0, 116}, {0.5f, 0}), 30.0f);
    looks::portrait(chosen, UiLayout::at({0.5f, 0.0f}, {320, 48}, {0, 190}, {0.5f, 0}));
    auto* chosenRect = chosen.getComponent<UiRect>();
    chosenRect->textColor = Color::hex(0x1B1F3B);
    chosenRect->fill = Color::hex(0xF6E7B0);
    chosenRect->cornerRadius = 24.0f;
    // Hidden until ShopDecor::update finds the chosen character at the centre, with the row at
    // rest.
    chosen.setActive(false);
    decor.chosenMark = chosen.ref();
}

// Wide, between the centred character and its price; tall, under the chosen mark.
void buildCharacterName(Engine& engine, const ShopWidgets& ui, ShopDecor& decor) {
    auto& name = engine.createObject("Character Name", ui.canvas);
    auto& nameLabel =
        looks::label(name, "", UiLayout::at({0.5f, 1.0f}, {360, 48}, {0, -210}, {0.5f, 1}), 34.0f);
    // The tall chosen mark sits at 190 and is 48 high, so it ends at 238, just above the name at
    // 244. On a wide screen the price reaches 150 + 56 = 206 from the bottom, and the name starts
    // at 210.
    looks::portrait(name, UiLayout::at({0.5f, 0.0f}, {360, 52}, {0, 244}, {0.5f, 0}));
    name.getComponent<UiRect>()->textColor = Color::hex(0xF6E7B0);
    decor.name = refOf(nameLabel);
    // Relies on the caption being the button's first child; another child placed before it would
    // break this line.
    decor.unlockCaption = refOf(*ui.unlock->child(0)->getComponent<TextLabel>());
    // ShopDecor looks a name up by characterSequenceNumber, so the names must keep the order of
    // the list that the manager is given.
    for (const CharacterDef& def : shippedCharacters())
        decor.names.push_back(def.name);
}

// Where the chosen mark goes: a character just bought is not chosen yet.
void buildCelebration(Engine& engine, GameObject& canvas, GameObject& decorObject, ShopDecor& decor) {
    auto& party = engine.createObject("Celebration", &canvas);
    looks::label(party, "", UiLayout::at({0.5f, 0.0f}, {440, 56}, {0, 110}, {0.5f, 0}), 34.0f);
    looks::portrait(party, UiLayout::at({0.5f, 0.0f}, {440, 56}, {0, 186}, {0.5f, 0}));
    auto* partyRect = party.getComponent<UiRect>();
    partyRect->fill = Color::hex(0xFFB347);
    partyRect->textColor = Color::hex(0x1B1F3B);
    partyRect->cornerRadius = 28.0f;
    partyRect->layer = 30;
    // ShopDecor::celebrate fills in the text and activates the object, and animateCelebration puts
    // it away again.
    party.setActive(false);
    decor.celebration = party.ref();
    decor.celebrationText = refOf(*party.getComponent<TextLabel>());
    // The source sits on the decor's object, not on the celebration's, so it does not depend on an
    // object that is inactive most of the time.
    decor.fx = refOf(decorObject.addComponent<AudioSource>());
    decor.cheer = GameSounds::coinDing();
}

// Created after the row, so it sees the scroller's frame: arrows, the chosen mark and
// the price only for what is still to buy.
void buildDecor(Engine& engine, CharacterScroller& scroller, const ShopWidgets& ui) {
    GameObject& canvas = *ui.canvas;
    auto& decorObject = engine.createObject("Shop Decor", &canvas);
    auto& decor = decorObject.addComponent<ShopDecor>();
    decor.scroller = refOf(scroller);
    decor.price = ui.price->ref();
    decor.priceIcon = ui.priceIcon->ref();
    // Each of these calls fills in its own references of the decor; until then they are empty, and
    // update() skips empty ones.
    buildArrows(scroller, canvas, decor);
    buildChosenMark(engine, canvas, decor);
    buildCharacterName(engine, ui, decor);
    buildCelebration(engine, canvas, decorObject, decor);
}

// Wide, under the coins, above the row's far end; tall, under the centred character
// between its neighbours and above the price: never over a character or the moon.
void buildHint(Engine& engine, CharacterScroller& scroller, GameObject& canvas) {
    Hints& hints = Hints::build(engine, canvas, {"hint_shop"});
    // Learnt once the player has brought another ghost to the centre, by swipe, arrow or key.
    auto firstSeen = std::make_shared<std::optional<GameObject*>>();
    // The first call with a live scroller stores the centred object and returns false; a later
    // call returns true once another object is there. The optional tells "not asked yet" from
    // "nothing centred", and the shared pointer lets copies of the function share one memory. The
    // stored pointer is only compared, never followed.
    hints.learned = [ref = refOf(scroller), firstSeen](const std::string&) {
        auto* s = ref.get();
        if (s == nullptr) return false;
        GameObject* now = s->currentCharacter.get();
        if (!firstSeen->has_value()) *firstSeen = now;
        return now != **firstSeen;
    };
    if (auto* box = hints.box.get()) {
        // Replaces the place that Hints::build gave the box. Wide, the coins end at 30 + 60 = 90
        // and the box starts at 110; tall, the price reaches 290 + 56 = 346 from the bottom and
        // the box starts at 350.
        box->getComponent<UiRect>()->landscape = UiLayout::at({1.0f, 0.0f}, {240, 170}, {-24, 110}, {1, 0});
        looks::portrait(*box, UiLayout::at({0.5f, 1.0f}, {400, 120}, {0, -350}, {0.5f, 1}));
    }
}

} // namespace

// The order matters: widgets before the row that refers to them, and the row before the decor and
// the hint that refer to its scroller.
void buildShop(Engine& engine) {
    SceneData data = SceneData::load("shop");
    // A tall screen keeps less of the row in view, so the characters stay large.
    makeTopDownCamera(engine, {12.0f, 9.0f}).getComponent<CameraFit>()->setPortraitArea({6.5f, 9.0f});

    auto& managerObject = engine.createObject("CharacterManager");
    // The same list supplies the decor's names in buildCharacterName, which keeps index and name
    // in step.
    managerObject.addComponent<CharacterManager>(shippedCharacters());

    // A local is enough: the components keep their own references, and nothing holds on to this
    // struct after the build.
    ShopWidgets ui;
    ui.canvas = &engine.createObject("Shop UI");
    buildTitleAndCoins(engine, ui);
    buildPrice(engine, ui);
    buildChoiceButtons(ui);
    CharacterScroller& scroller = buildCharacterRow(engine, data, ui);
    buildDecor(engine, scroller, ui);
    buildHint(engine, scroller, *ui.canvas);
}

} // namespace ghost::game

/*
 * Redraws the widgets around the shop's row each frame from the scroller's centred character.
 * update() looks that character up, shows or hides the price, name, mark and arrows to match, and
 * compares its index and ownership with the frame before to notice a purchase. A purchase calls
 * celebrate(), which stamps the real time, and animateCelebration() works out the label's size
 * from that stamp until the time is up.
 */
#include "game/ShopDecor.h"

#include <algorithm>
#include <cctype>

#include "engine/Engine.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "game/Character.h"
#include "game/CharacterManager.h"
#include "game/CharacterScroller.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {

bool ShopDecor::drawn(const ObjectRef& object) {
    auto* o = object.get();
    if (o == nullptr || !o->activeInHierarchy()) return false;
    auto* rect = o->getComponent<UiRect>();
    return rect != nullptr && rect->enabled();
}

// Switches the rect and the label, not the object, so a price hidden here keeps its active state;
// drawn() therefore checks both.
void ShopDecor::setDrawn(const ObjectRef& object, bool on) {
    auto* o = object.get();
    if (o == nullptr) return;
    if (auto* rect = o->getComponent<UiRect>()) rect->setEnabled(on);
    if (auto* label = o->getComponent<TextLabel>()) label->setEnabled(on);
}

std::string ShopDecor::displayName(const std::string& fileName) {
    std::string id = "char_";
    // tolower is undefined for a negative char, hence the step through unsigned char.
    for (char c : fileName)
        id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string text = Tarn::TARNLocalization::getString(id);
    return text.empty() || text == id ? fileName : text;
}

void ShopDecor::celebrate(const std::string& who) {
    std::string text = Tarn::TARNLocalization::getString("new_ghost");
    if (auto at = text.find("{name}"); at != std::string::npos) text.replace(at, 6, who);
    if (auto* l = celebrationText.get()) l->setText(text);
    if (auto* o = celebration.get()) o->setActive(true);
    if (auto* source = fx.get(); source && cheer) source->playOneShot(cheer);
    m_celebratedAt = engine().time().realTime;
}

void ShopDecor::animateCelebration() {
    auto* o = celebration.get();
    // A negative stamp means that no celebration is running.
    if (o == nullptr || m_celebratedAt < 0.0) return;
    const double t = engine().time().realTime - m_celebratedAt;
    if (t >= CELEBRATION_SECONDS) {
        o->setActive(false);
        m_celebratedAt = -1.0;
        return;
    }
    // Back-out: it overshoots a little before it settles.
    const float u = static_cast<float>(std::min(1.0, t / POP_SECONDS)) - 1.0f;
    constexpr float OVERSHOOT = 1.7f;
    // u runs from -1 to 0: at -1 the factor is 0, at -0.5 it is 1.0875, and at 0 exactly 1.
    const float grow = 1.0f + u * u * ((OVERSHOOT + 1.0f) * u + OVERSHOOT);
    auto* rect = o->getComponent<UiRect>();
    if (rect == nullptr) return;
    // Taken once, since each frame scales from this size; scaling the current one would compound.
    if (!m_base)
        m_base = Base{rect->landscape.size, rect->portrait ? rect->portrait->size : Vec2{}, rect->fontSize};
    const float f = std::max(grow, 0.05f);
    rect->landscape.size = m_base->landscape * f;
    if (rect->portrait) rect->portrait->size = m_base->portrait * f;
    rect->fontSize = m_base->font * f;
}

void ShopDecor::update() {
    auto* s = scroller.get();
    if (s == nullptr) return;
    auto* model = s->currentCharacter.get();
    auto* current = model != nullptr ? model->getComponent<Character>() : nullptr;
    const bool owned = current != nullptr && current->IsUnlocked();
    setDrawn(price, !owned);
    setDrawn(priceIcon, !owned);
    const int index = current != nullptr ? current->characterSequenceNumber : -1;
    const std::string fileName =
        index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : "";
    if (auto* l = name.get()) l->setText(fileName.empty() ? "" : displayName(fileName));
    if (auto* l = unlockCaption.get(); l && current != nullptr) {
        std::string text = Tarn::TARNLocalization::getString("unlock_for");
        if (auto at = text.find("{price}"); at != std::string::npos)
            text.replace(at, 7, std::to_string(current->price));
        l->setText(text);
    }
    // The index must be unchanged: scrolling from an unowned character to an owned one also flips
    // owned, but buys nothing.
    if (index == m_lastIndex && owned && !m_lastOwned && !fileName.empty()) celebrate(displayName(fileName));
    m_lastIndex = index;
    m_lastOwned = owned;
    animateCelebration();
    const bool chosen = current != nullptr && !s->snapping() &&
                        current->characterSequenceNumber == CharacterManager::CurrentCharacterIndex();
    if (auto* mark = chosenMark.get()) mark->setActive(chosen);

    auto at = std::find(s->listCharacter.begin(), s->listCharacter.end(), s->currentCharacter);
    // A centred character missing from the list hides both arrows, and found also keeps at + 1
    // from stepping past the end.
    const bool found = at != s->listCharacter.end();
    if (auto* left = leftArrow.get()) left->setActive(found && at != s->listCharacter.begin());
    if (auto* right = rightArrow.get()) right->setActive(found && at + 1 != s->listCharacter.end());
}

} // namespace ghost::game

#include "game/ShopDecor.h"

#include <algorithm>

#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "game/Character.h"
#include "game/CharacterManager.h"
#include "game/CharacterScroller.h"

namespace ghost::game {

bool ShopDecor::drawn(const ObjectRef& object) {
    auto* o = object.get();
    if (o == nullptr || !o->activeInHierarchy()) return false;
    auto* rect = o->getComponent<UiRect>();
    return rect != nullptr && rect->enabled();
}

void ShopDecor::setDrawn(const ObjectRef& object, bool on) {
    auto* o = object.get();
    if (o == nullptr) return;
    if (auto* rect = o->getComponent<UiRect>()) rect->setEnabled(on);
    if (auto* label = o->getComponent<TextLabel>()) label->setEnabled(on);
}

void ShopDecor::update() {
    auto* s = scroller.get();
    if (s == nullptr) return;
    auto* model = s->currentCharacter.get();
    auto* current = model != nullptr ? model->getComponent<Character>() : nullptr;
    const bool owned = current != nullptr && current->IsUnlocked();
    setDrawn(price, !owned);
    setDrawn(priceIcon, !owned);
    const bool chosen = current != nullptr && !s->snapping() &&
                        current->characterSequenceNumber == CharacterManager::CurrentCharacterIndex();
    if (auto* mark = chosenMark.get()) mark->setActive(chosen);

    auto at = std::find(s->listCharacter.begin(), s->listCharacter.end(), s->currentCharacter);
    const bool found = at != s->listCharacter.end();
    if (auto* left = leftArrow.get()) left->setActive(found && at != s->listCharacter.begin());
    if (auto* right = rightArrow.get()) right->setActive(found && at + 1 != s->listCharacter.end());
}

} // namespace ghost::game

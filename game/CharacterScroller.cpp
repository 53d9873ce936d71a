/*
 * Shows the characters as a row of models that is swiped or stepped sideways, with the one at the
 * centre enlarged, brought forward and turning. start builds the row around the stored choice;
 * after that update turns drags into moves, and on release picks the model nearest the centre and
 * lets the snap task bring it there. turnBy reaches the same task without a drag. currentCharacter
 * is what the price, the buttons and the unlocking act on, and its difference from
 * lastCurrentCharacter tells update to set the buttons.
 */
#include "game/CharacterScroller.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Figure.h"
#include "game/Character.h"
#include "game/CharacterManager.h"
#include "game/CoinWallet.h"

namespace ghost::game {

void CharacterScroller::start() {
    lockColor.a = 0;
    const std::vector<CharacterDef>& defs =
        CharacterManager::Instance ? CharacterManager::Instance->characters : shippedCharacters();
    if (defs.empty() || !characterTemplate) return;
    int cur = std::clamp(CharacterManager::CurrentCharacterIndex(), 0, static_cast<int>(defs.size()) - 1);

    for (size_t i = 0; i < defs.size(); ++i) {
        GameObject& model = characterTemplate(defs[i], gameObject());
        model.transform().setPosition(centerPoint);
        model.transform().setEulerAngles(originalRotation);
        if (auto* c = model.getComponent<Character>()) c->characterSequenceNumber = static_cast<int32_t>(i);
        listCharacter.push_back(model.ref());
        model.transform().setLocalScale(originalScale);
        // The chosen model gets offset 0. With cur = 2 and a spacing of 3, entry 0 lies at -6 and
        // entry 3 at +3 from the centre.
        float offset = (static_cast<float>(i) - static_cast<float>(cur)) * characterSpace;
        model.transform().setPosition(centerPoint + Vec3{offset, 0.0f, 0.0f});
        auto* character = model.getComponent<Character>();
        setModelColor(model, character && character->IsUnlocked() ? Color::white() : lockColor);
    }

    currentCharacter = listCharacter[static_cast<size_t>(cur)];
    GameObject& center = *currentCharacter;
    center.transform().setLocalScale(originalScale * maxScale);
    center.transform().setPosition(center.transform().position() + Vec3{0.0f, 0.0f, moveForwardAmount});
    // Left empty so that it differs from currentCharacter and the first update sets the buttons.
    lastCurrentCharacter.reset();
    startTurning();
}

void CharacterScroller::update() {
    auto& input = Input::of(engine());
    double now = engine().time().time;
    // A press a button took stays the button's until it is released: it neither starts a
    // swipe nor moves the row from the previous press's starting point.
    if (input.pointerConsumed()) m_pressTaken = true;
    if (m_pressTaken) {
        if (!input.pointerHeld()) m_pressTaken = false;
    } else if (input.pointerDown()) {
        startPos = input.pointerPosition();
        startTime = now;
        hasMoved = false;
    } else if (input.pointerHeld()) {
        endPos = input.pointerPosition();
        endTime = now;
        float dx = std::abs(startPos.x - endPos.x);
        // startPos moves on only when a step counts, so a slow drag adds up over frames until it
        // reaches the threshold. A drag that strays too far up or down moves nothing.
        if (dx >= swipeThresholdX && std::abs(startPos.y - endPos.y) <= swipeThresholdY) {
            hasMoved = true;
            if (isCurrentCharacterRotating) stopTurningAndReset();
            float direction = startPos.x < endPos.x ? 1.0f : -1.0f;
            // Two samples in one frame would make an endless speed; a frame is the least time.
            double elapsed = std::max(endTime - startTime, engine().time().deltaTime);
            float speed = elapsed > 0.0 ? static_cast<float>(dx / elapsed) : 0.0f;
            // When the step took one frame, the time cancels out: dx = 40 moves the row 4 units
            // times scrollSpeedFactor. Spread over two equal frames, the same dx moves it half as
            // far.
            float amount = direction * (speed / 10.0f) * scrollSpeedFactor *
                           static_cast<float>(engine().time().deltaTime);
            moveAll({amount, 0.0f, 0.0f});
            startPos = endPos;
            startTime = endTime;
        }
    }
    if (input.pointerUp() && hasMoved) {
        hasMoved = false;
        // If the nearest model turns out to be the old one, both references are equal and update
        // leaves its buttons as they are.
        lastCurrentCharacter = currentCharacter;
        if (auto* nearest = nearestToCenter()) {
            currentCharacter = nearest->ref();
            m_snap.stop();
            m_snap = startTask(snap(centerPoint.x - nearest->transform().position().x));
        }
    }

    int32_t coins = CoinWallet::count();
    if (auto* l = totalCoins.get()) l->setText(std::to_string(coins));

    Character* current = characterOf(currentCharacter);
    if (!current) return;
    if (auto* l = priceText.get()) {
        l->gameObject().setActive(!current->isFree);
        if (!current->isFree) l->setText(std::to_string(current->price));
    }
    show(priceImg, !current->isFree);

    if (currentCharacter != lastCurrentCharacter) {
        if (current->IsUnlocked()) {
            show(unlockButton, false);
            show(lockButton, false);
            show(selectButon, true);
        } else {
            show(selectButon, false);
            bool affordable = coins >= current->price;
            show(unlockButton, affordable);
            show(lockButton, !affordable);
        }
    }
}

// Scale and depth are worked out anew from the distance to the centre, so they do not drift over
// many moves. With a spacing of 2, half is 1: a model 0.5 away has f = 0.5 and gets the middle of
// both ranges, and from 1 on it has minScale and the row's own depth.
void CharacterScroller::moveAndScale(GameObject& model, Vec3 v) {
    Transform& t = model.transform();
    Vec3 p = t.position() + v;
    float d = std::abs(p.x - centerPoint.x);
    float half = characterSpace * 0.5f;
    if (d < half) {
        float f = 1.0f - d / half;
        t.setLocalScale(originalScale * lerp(minScale, maxScale, f));
        p.z = centerPoint.z + lerp(0.0f, moveForwardAmount, f);
    } else {
        t.setLocalScale(originalScale * minScale);
        p.z = centerPoint.z;
    }
    t.setPosition(p);
}

void CharacterScroller::moveAll(Vec3 v) {
    for (const auto& ref : listCharacter)
        if (auto* model = ref.get()) moveAndScale(*model, v);
}

GameObject* CharacterScroller::nearestToCenter() const {
    GameObject* best = nullptr;
    float bestDistance = 0.0f;
    for (const auto& ref : listCharacter) {
        auto* model = ref.get();
        if (!model) continue;
        float d = std::abs(model->transform().position().x - centerPoint.x);
        // Strictly nearer only, so on a tie the earlier index keeps the place.
        if (!best || d < bestDistance) {
            best = model;
            bestDistance = d;
        }
    }
    return best;
}

// Moves the whole row by distance in about snapTime seconds at an even speed. For -3 in 0.5 s the
// speed is 6, so a frame of 0.02 s steps -0.12, and the last step is cut to what remains so that
// the row does not overshoot.
Task CharacterScroller::snap(float distance) {
    float a = std::abs(distance);
    if (a > 0.0f) {
        float speed = a / std::max(snapTime, 1e-4f);
        float sign = distance / a;
        float moved = 0.0f;
        while (std::abs(moved) < a) {
            float step = sign * speed * static_cast<float>(engine().time().deltaTime);
            float remaining = a - std::abs(moved);
            bool last = std::abs(step) >= remaining;
            if (last) step = sign * remaining;
            moveAll({step, 0.0f, 0.0f});
            moved += step;
            if (last) {
                // Rounding over many steps must not leave the chosen one beside the centre.
                if (auto* current = currentCharacter.get()) {
                    Vec3 p = current->transform().position();
                    moveAndScale(*current, {centerPoint.x - p.x, 0.0f, 0.0f});
                }
                break;
            }
            co_await NextFrame{};
        }
    }
    // A swipe that ends on the same model has stopped its turning, so the flag is tested as well
    // as the change.
    if (currentCharacter != lastCurrentCharacter || !isCurrentCharacterRotating) startTurning();
}

void CharacterScroller::startTurning() {
    // turn and resetRotation share this handle; stopping it first keeps both from setting a
    // rotation at the same time.
    rotateCoroutine.stop();
    if (!currentCharacter) return;
    isCurrentCharacterRotating = true;
    rotateCoroutine = startTask(turn(currentCharacter));
}

void CharacterScroller::stopTurningAndReset() {
    rotateCoroutine.stop();
    isCurrentCharacterRotating = false;
    if (currentCharacter) rotateCoroutine = startTask(resetRotation(currentCharacter));
}

Task CharacterScroller::turn(ObjectRef model) {
    // The reference is looked up again after each wait, as the model may be gone by then; that
    // also ends the task.
    while (auto* m = model.get()) {
        m->transform().rotate({0.0f, rotateSpeed * static_cast<float>(engine().time().deltaTime), 0.0f});
        co_await NextFrame{};
    }
}

Task CharacterScroller::resetRotation(ObjectRef model) {
    auto* m = model.get();
    if (!m) co_return;
    Vec3 from = m->transform().localEulerAngles();
    // The time follows from the yaw alone: 90 degrees off at a resetRotateSpeed of 180 takes 0.5
    // s. With no yaw to undo, the loop is skipped and the last line sets the rotation.
    float seconds = std::abs(from.y - originalRotation.y) / std::max(resetRotateSpeed, 1e-4f);
    double elapsed = 0.0;
    while (elapsed < seconds) {
        co_await NextFrame{};
        m = model.get();
        if (!m) co_return;
        elapsed += engine().time().deltaTime;
        float t = static_cast<float>(std::min(elapsed / seconds, 1.0));
        m->transform().setLocalEulerAngles(Vec3::lerp(from, originalRotation, t));
    }
    if ((m = model.get())) m->transform().setLocalEulerAngles(originalRotation);
}

void CharacterScroller::turnBy(int step) {
    // A step during a snap is ignored, because the new distance would be measured on a row still
    // moving.
    if (snapping() || step == 0) return;
    auto at = std::find(listCharacter.begin(), listCharacter.end(), currentCharacter);
    if (at == listCharacter.end()) return;
    const auto index = (at - listCharacter.begin()) + step;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(listCharacter.size())) return;
    GameObject* next = listCharacter[static_cast<size_t>(index)].get();
    if (next == nullptr) return;
    // Must come before currentCharacter changes, since the reset works on the current model.
    if (isCurrentCharacterRotating) stopTurningAndReset();
    lastCurrentCharacter = currentCharacter;
    currentCharacter = next->ref();
    m_snap = startTask(snap(centerPoint.x - next->transform().position().x));
}

void CharacterScroller::UnlockButton() {
    Character* current = characterOf(currentCharacter);
    if (!current || !current->Unlock()) return;
    setModelColor(*currentCharacter, Color::white());
    // Set here because update skips the buttons while currentCharacter equals
    // lastCurrentCharacter.
    show(unlockButton, false);
    show(selectButon, true);
}

void CharacterScroller::SelectButton() {
    // The number is the model's place in the list, given in start, so the next visit can centre it
    // again.
    if (Character* current = characterOf(currentCharacter))
        CharacterManager::setCurrentCharacterIndex(current->characterSequenceNumber);
    Exit();
}

void CharacterScroller::Exit() {
    engine().loadScene("Menu");
}

Character* CharacterScroller::characterOf(const ObjectRef& model) {
    auto* m = model.get();
    return m ? m->getComponent<Character>() : nullptr;
}

void CharacterScroller::setModelColor(GameObject& model, Color color) {
    if (auto* look = model.getComponentInChildren<Figure>()) look->tint = color;
}

void CharacterScroller::show(const ObjectRef& object, bool on) {
    if (auto* o = object.get()) o->setActive(on);
}

} // namespace ghost::game

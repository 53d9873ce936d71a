#pragma once

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/render/Color.h"
#include "engine/ui/TextLabel.h"
#include "game/CharacterData.h"

namespace ghost::game {

class Character;

/// The character shop: lays every character out in a row along x, lets the player swipe the
/// row, snaps the character nearest the centre into place and turns it slowly; it can then be
/// unlocked with coins or selected. Lives on the row's parent object in the scene "Shop".
class CharacterScroller : public Component {
public:
    void start() override;
    void update() override;

    void UnlockButton();
    void SelectButton();
    void Exit();

    // Tuning
    float minScale = 1.0f;
    float maxScale = 1.5f;
    float characterSpace = 3.0f;     ///< metres between neighbours along x
    float moveForwardAmount = 2.0f;  ///< metres towards the viewer (+z) at the centre
    float swipeThresholdX = 5.0f;    ///< pixels since the last step
    float swipeThresholdY = 30.0f;   ///< pixels
    float rotateSpeed = 30.0f;       ///< degrees per second
    float snapTime = 0.3f;           ///< seconds
    float resetRotateSpeed = 180.0f; ///< degrees per second
    float scrollSpeedFactor = 0.25f;
    Vec3 centerPoint;
    Vec3 originalScale = Vec3::one();
    Vec3 originalRotation;
    Color lockColor = Color::black();

    // Scene references
    ComponentRef<TextLabel> totalCoins;
    ComponentRef<TextLabel> priceText;
    ObjectRef priceImg;
    ObjectRef selectButon;
    ObjectRef unlockButton;
    ObjectRef lockButton;
    /// Makes the model of one character (with its Character component) under parent.
    std::function<GameObject&(const CharacterDef& def, GameObject& parent)> characterTemplate;

    // Working state
    std::vector<ObjectRef> listCharacter;
    ObjectRef currentCharacter;
    ObjectRef lastCurrentCharacter;
    TaskHandle rotateCoroutine;
    Vec2 startPos;
    Vec2 endPos;
    double startTime = 0.0;
    double endTime = 0.0;
    bool isCurrentCharacterRotating = false;
    bool hasMoved = false;

    /// The shop's arrow buttons: makes the neighbour at step (-1 left, +1 right) of the
    /// current character current and snaps it to the centre, as a swipe that ended there
    /// would. Nothing past either end or while a snap is under way.
    void turnBy(int step);

    /// Whether a snap is under way.
    bool snapping() const { return m_snap.running(); }

private:
    void moveAndScale(GameObject& model, Vec3 v);
    void moveAll(Vec3 v);
    GameObject* nearestToCenter() const;
    Task snap(float distance);
    void startTurning();
    void stopTurningAndReset();
    Task turn(ObjectRef model);
    Task resetRotation(ObjectRef model);
    static Character* characterOf(const ObjectRef& model);
    void setModelColor(GameObject& model, Color color);
    static void show(const ObjectRef& object, bool on);

    TaskHandle m_snap;
    bool m_pressTaken = false; ///< the held press was taken by a button
};

} // namespace ghost::game

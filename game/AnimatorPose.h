#pragma once

#include "engine/Component.h"

namespace ghost::game {

/// Shows an object's animator state on its drawn look: the pose of the ghost or a hunter,
/// and the flash of a radar that caught the ghost.
class AnimatorPose : public Component {
public:
    enum class Kind { Ghost, Hunter };
    explicit AnimatorPose(Kind kind) : m_kind(kind) {}
    void update() override;

private:
    Kind m_kind;
};

/// The blast at a spooked hunter fades out and removes itself.
class BlastFade : public Component {
public:
    static constexpr double SECONDS = 1.0;
    void update() override;

private:
    double m_age = 0.0;
};

} // namespace ghost::game

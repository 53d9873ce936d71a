#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/TextLabel.h"

namespace ghost::game {

/// The moment all days are done: on the first day of a later round, the first time it is
/// played, a panel says so and names the round's twist while the level's time stands still;
/// its button starts the round. Sits in the scene "Game"; the level road is not touched.
class RoundMoment : public Component {
public:
    /// The highest round whose moment was seen (integer, default 1).
    static inline const char* SEEN_KEY = "round_seen";

    ObjectRef panel; ///< kept inactive by the scene builder
    ComponentRef<TextLabel> body;
    ComponentRef<TextLabel> startCaption;

    void start() override;
    void update() override;
    void onDestroy() override;

    bool showing() const { return m_showing; }
    /// The panel's button: the round begins.
    void begin();

private:
    bool m_showing = false;
    int32_t m_round = 0;
};

} // namespace ghost::game

#pragma once

#include "engine/haptics/Haptics.h"

// SDL's own name for its controller type, declared here so SDL stays out of this header.
struct _SDL_GameController; // NOLINT(bugprone-reserved-identifier)

namespace ghost::sdl {

/// Haptic impacts as a game controller's rumble, where one is attached; nothing otherwise.
/// The controller is looked for at each impact, so one plugged in later works. Main thread.
class SdlHaptics final : public HapticsBackend {
public:
    SdlHaptics();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    void play(HapticImpact impact) override;

private:
    bool attach();
    bool m_ready = false;
    _SDL_GameController* m_controller = nullptr;
};

} // namespace ghost::sdl

/*
 * Turns an impact into a short rumble on one game controller. play() goes through attach(), which
 * keeps the open controller or finds another, so m_controller is set whenever a rumble starts.
 */
#include "engine/sdl/SdlHaptics.h"

#include <SDL.h>

#include "engine/Log.h"

namespace ghost::sdl {

SdlHaptics::SdlHaptics() {
    m_ready = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlHaptics::~SdlHaptics() {
    // The controller is closed while its subsystem is still running.
    if (m_controller != nullptr) SDL_GameControllerClose(m_controller);
    if (m_ready) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlHaptics::attach() {
    if (!m_ready) return false;
    if (m_controller != nullptr && SDL_GameControllerGetAttached(m_controller) == SDL_TRUE) return true;
    // The handle of an unplugged controller is released before the search replaces it.
    if (m_controller != nullptr) {
        SDL_GameControllerClose(m_controller);
        m_controller = nullptr;
    }
    // The first controller that opens is taken; one that fails to open is passed over.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i) != SDL_TRUE) continue;
        m_controller = SDL_GameControllerOpen(i);
        if (m_controller != nullptr) {
            const char* name = SDL_GameControllerName(m_controller);
            Log::message(std::string("haptics: rumble on ") + (name != nullptr ? name : "a game controller"));
            return true;
        }
    }
    return false;
}

void SdlHaptics::play(HapticImpact impact) {
    if (!attach()) return;
    // Strengths of the low and high frequency motors, from 0 to 0xFFFF; these defaults serve an
    // impact that matches no case.
    Uint16 low = 0x4000, high = 0x4000;
    Uint32 ms = 40;
    switch (impact) {
    case HapticImpact::Heavy:
        low = 0xFFFF;
        high = 0x8000;
        ms = 140;
        break;
    case HapticImpact::Rigid:
        low = 0x2000;
        high = 0xFFFF;
        ms = 45;
        break;
    case HapticImpact::Medium:
        low = 0x8000;
        high = 0x8000;
        ms = 80;
        break;
    case HapticImpact::Light:
    case HapticImpact::Soft:
        low = 0x3000;
        high = 0x2000;
        ms = 50;
        break;
    }
    SDL_GameControllerRumble(m_controller, low, high, ms);
}

} // namespace ghost::sdl

/*
 * Hands the services held in a set to the engine's global setters, and later clears those same
 * slots.
 */
#include "engine/PlatformServices.h"

#include "engine/ads/AdSurface.h"
#include "engine/audio/Audio.h"
#include "engine/haptics/Haptics.h"

namespace ghost {

void PlatformServices::install() const {
    if (audio) Audio::setBackend(audio);
    if (haptics) Haptics::setBackend(haptics);
    if (clipboard) Clipboard::setWriter(clipboard);
    if (ads) ads::setCurrentSurface(ads);
    if (fullscreen) Fullscreen::setWindow(fullscreen);
}

// Goes by what this set holds, not by what is in force, so it also clears a service another set
// installed since.
void PlatformServices::uninstall() const {
    if (ads) ads::setCurrentSurface(nullptr);
    if (audio) Audio::setBackend(nullptr);
    if (haptics) Haptics::setBackend(nullptr);
    if (clipboard) Clipboard::setWriter(nullptr);
    if (fullscreen) Fullscreen::setWindow({});
}

} // namespace ghost

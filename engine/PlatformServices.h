#pragma once

#include <memory>

#include "engine/ui/Clipboard.h"
#include "engine/ui/Fullscreen.h"

namespace ghost {

class AudioBackend;
class HapticsBackend;
namespace ads {
class AdSurface;
}

/// What a platform gives the engine, listed in one place: where sounds go, what rumbles,
/// the clipboard, where sandbox ads appear. Each has a headless twin, in force until a
/// platform installs its own and again after: SilentAudioBackend (plays nothing, records
/// what it was asked), RecordingHapticsBackend, the log (the clipboard's text goes there),
/// HeadlessAdSurface (ads close themselves). Main thread only.
struct PlatformServices {
    std::shared_ptr<AudioBackend> audio;
    std::shared_ptr<HapticsBackend> haptics;
    Clipboard::Writer clipboard;
    std::shared_ptr<ads::AdSurface> ads;
    /// The window a settings panel fills the display with; headless twin: remembered only.
    Fullscreen::Window fullscreen;

    /// Puts each service this set holds in force; the others stay as they are.
    void install() const;
    /// Puts the headless twin back in place of each service this set holds.
    void uninstall() const;
};

} // namespace ghost

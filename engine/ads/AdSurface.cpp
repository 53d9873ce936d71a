/*
 * Holds the process-wide ad surface and falls back to a headless one, made on first need, while
 * none is set.
 */
#include "engine/ads/AdSurface.h"

#include <mutex>

#include "engine/ProcessState.h"
#include "engine/ads/HeadlessAdSurface.h"

namespace ghost::ads {
namespace {

struct Current {
    std::shared_ptr<AdSurface> surface;
    std::shared_ptr<HeadlessAdSurface> headless;
};

Current& current() {
    static Current c;
    return c;
}

void ensureResetHook() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Registered once per process; a reset drops both surfaces, so the next currentSurface()
        // starts with a fresh headless one.
        ProcessState::addResetHook("ghost.ads.surface", [] {
            current().surface.reset();
            current().headless.reset();
        });
    });
}

} // namespace

AdSurface& currentSurface() {
    ensureResetHook();
    auto& c = current();
    if (c.surface) return *c.surface;
    if (!c.headless) c.headless = std::make_shared<HeadlessAdSurface>();
    return *c.headless;
}

void setCurrentSurface(std::shared_ptr<AdSurface> surface) {
    ensureResetHook();
    // Releases the previous surface, so references from currentSurface() should not be kept across
    // this call.
    current().surface = std::move(surface);
}

bool fullScreenAdShowing() {
    return currentSurface().fullScreenAdShowing();
}

} // namespace ghost::ads

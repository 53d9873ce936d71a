#include "engine/sdl/PicturePacing.h"

#include <algorithm>

namespace ghost::sdl {

namespace {
/// Share of an idle picture's period that counts as a whole one, so frames that come a little
/// early at 60 Hz do not push each picture a frame late. [Limit: 0 to 1]
constexpr double PERIOD_SLACK = 0.9;
} // namespace

void PicturePacing::wake(double now) {
    m_wokeAt = std::max(m_wokeAt, now);
}

bool PicturePacing::idle(double now, bool calm) const {
    return calm && now - m_wokeAt >= IDLE_AFTER;
}

bool PicturePacing::draw(double now, bool calm) {
    if (idle(now, calm) && now - m_drawnAt < PERIOD_SLACK / IDLE_PICTURES_HZ) return false;
    m_drawnAt = now;
    return true;
}

} // namespace ghost::sdl

/*
 * Reads and writes the window settings through a preference store, checking the range of each
 * number on the way in; saving writes the values as they are.
 */
#include "engine/sdl/WindowSettings.h"

#include <limits>
#include <string>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"

namespace ghost::sdl {

namespace {

constexpr int32_t ABSENT = std::numeric_limits<int32_t>::min();
// Far enough for any arrangement of displays, near enough to catch a broken value.
constexpr int32_t MAX_POSITION = 100'000;

std::optional<int32_t> stored(const PreferenceStore& store, const char* key, int32_t lo, int32_t hi) {
    if (!store.hasKey(key)) return std::nullopt;
    // The key was checked first, so a missing one gives no warning; ABSENT lies outside the ranges
    // used here.
    const int32_t value = store.getInt(key, ABSENT);
    if (value == ABSENT || value < lo || value > hi) {
        Log::warning(std::string("window: stored ") + key + " is not usable; the default is kept");
        return std::nullopt;
    }
    return value;
}

} // namespace

WindowSettings WindowSettings::load(const PreferenceStore& store) {
    WindowSettings s;
    s.fullscreen = stored(store, KEY_FULLSCREEN, 0, 1).value_or(0) == 1;
    auto x = stored(store, KEY_X, -MAX_POSITION, MAX_POSITION);
    auto y = stored(store, KEY_Y, -MAX_POSITION, MAX_POSITION);
    auto w = stored(store, KEY_WIDTH, MIN_SIDE, MAX_SIDE);
    auto h = stored(store, KEY_HEIGHT, MIN_SIDE, MAX_SIDE);
    // All four values or none: one bad number drops the whole geometry rather than mixing it with
    // defaults.
    if (x && y && w && h) s.geometry = Geometry{*x, *y, *w, *h};
    return s;
}

void WindowSettings::save(PreferenceStore& store) const {
    store.setInt(KEY_FULLSCREEN, fullscreen ? 1 : 0);
    // Without a geometry, place and size keys already in the store keep their values.
    if (!geometry) return;
    store.setInt(KEY_X, geometry->x);
    store.setInt(KEY_Y, geometry->y);
    store.setInt(KEY_WIDTH, geometry->width);
    store.setInt(KEY_HEIGHT, geometry->height);
}

} // namespace ghost::sdl

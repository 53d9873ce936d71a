/*
 * Sends haptic impacts to one process-wide backend, which records them until another is plugged
 * in. Every access goes through backendSlot, which creates the recording backend and registers the
 * reset hook on first use.
 */
#include "engine/haptics/Haptics.h"

#include <algorithm>

#include "engine/ProcessState.h"

namespace ghost {

namespace {

// Returns a reference to the slot itself, so that setBackend and reset can replace the backend by
// assignment.
std::shared_ptr<HapticsBackend>& backendSlot() {
    static std::shared_ptr<HapticsBackend> slot = [] {
        ProcessState::addResetHook("engine.haptics", [] { Haptics::reset(); });
        return std::make_shared<RecordingHapticsBackend>();
    }();
    return slot;
}

} // namespace

std::string_view hapticImpactName(HapticImpact impact) {
    switch (impact) {
    case HapticImpact::Light:
        return "light";
    case HapticImpact::Medium:
        return "medium";
    case HapticImpact::Heavy:
        return "heavy";
    case HapticImpact::Rigid:
        return "rigid";
    case HapticImpact::Soft:
        return "soft";
    }
    // Reached only by a value outside the named enumerators, such as one cast from an integer.
    return "unknown";
}

size_t RecordingHapticsBackend::count(HapticImpact impact) const {
    return static_cast<size_t>(std::count(m_played.begin(), m_played.end(), impact));
}

void Haptics::play(HapticImpact impact) {
    backendSlot()->play(impact);
}

HapticsBackend& Haptics::backend() {
    return *backendSlot();
}

void Haptics::setBackend(std::shared_ptr<HapticsBackend> backend) {
    backendSlot() = backend ? std::move(backend) : std::make_shared<RecordingHapticsBackend>();
}

RecordingHapticsBackend* Haptics::recording() {
    // Null when the backend plugged in is of another type, so callers must check before reading
    // records.
    return dynamic_cast<RecordingHapticsBackend*>(backendSlot().get());
}

void Haptics::reset() {
    backendSlot() = std::make_shared<RecordingHapticsBackend>();
}

} // namespace ghost

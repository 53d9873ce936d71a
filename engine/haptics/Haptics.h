#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace ghost {

enum class HapticImpact { Light, Medium, Heavy, Rigid, Soft };

/// "heavy", "rigid", ...
std::string_view hapticImpactName(HapticImpact impact);

/// Where impacts go: the desktop plugs in a game controller's rumble.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void play(HapticImpact impact) = 0;
};

/// The default: feels nothing, remembers every impact so tests can see them.
class RecordingHapticsBackend final : public HapticsBackend {
public:
    void play(HapticImpact impact) override { m_played.push_back(impact); }
    const std::vector<HapticImpact>& played() const { return m_played; }
    size_t count(HapticImpact impact) const;
    void clear() { m_played.clear(); }

private:
    std::vector<HapticImpact> m_played;
};

/// Process-wide haptic impacts; ghost::testing's process reset restores the recording
/// default. Main thread only.
class Haptics {
public:
    static void play(HapticImpact impact);
    static void heavyImpact() { play(HapticImpact::Heavy); }
    static void rigidImpact() { play(HapticImpact::Rigid); }

    static HapticsBackend& backend();
    /// Null restores a fresh recording backend.
    static void setBackend(std::shared_ptr<HapticsBackend> backend);
    /// The backend when it is the recording default, else null.
    static RecordingHapticsBackend* recording();
    static void reset();
};

} // namespace ghost

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sdk/TarnTypes.h"

namespace Tarn::advertisement {

/// The game's view of a placement's ad events: `type` is the placement's ad type code and
/// `position` its name. A game component may implement it beside ghost::Component; the ad
/// facade then finds it on the owner object. Called on the engine's main thread only.
///
/// A placement keeps the last listener it was given for a long time (placements outlive
/// scenes), so it holds it through lifetime(): a listener destroyed meanwhile is never called.
class AdvertListener {
public:
    /// A listener with a lifetime token of its own.
    AdvertListener() : m_lifetime(std::make_shared<char>()) {}
    /// A copy gets a token of its own: placements that hold other stay with other.
    AdvertListener(const AdvertListener& /*other*/) : m_lifetime(std::make_shared<char>()) {}
    /// Assigns nothing: the token stays this listener's own. Returns *this.
    // A copy keeps its own lifetime token, so assigning copies nothing and self-assignment is harmless.
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
    AdvertListener& operator=(const AdvertListener& /*other*/) { return *this; }
    /// Expires the token, so no placement calls this listener any more.
    virtual ~AdvertListener() = default;

    /// An ad of the placement position (of ad type type) is loaded and ready to show.
    virtual void onAdLoaded(int32_t /*type*/, const std::string& /*position*/) {}
    /// The placement's ad is on screen.
    virtual void onAdShowed(int32_t /*type*/, const std::string& /*position*/) {}
    /// The player clicked the placement's ad.
    virtual void onAdClicked(int32_t /*type*/, const std::string& /*position*/) {}
    /// The placement's rewarded ad earned its reward: give the player what it promised.
    virtual void onAdRewarded(int32_t /*type*/, const std::string& /*position*/) {}
    /// The placement's load or show failed with error (may be none).
    /// Part of the interface for the game's own use; placements only log errors.
    virtual void onAdError(int32_t /*type*/, const std::string& /*position*/, const OptString& /*error*/) {}
    /// The placement's ad ended (closed or played to its end): the game goes on.
    virtual void onAdFinished(int32_t /*type*/, const std::string& /*position*/) {}

    /// Expires when this listener is destroyed.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

private:
    std::shared_ptr<const void> m_lifetime;
};

} // namespace Tarn::advertisement

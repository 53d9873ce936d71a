#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Tarn {

/// A player's answer to one consent question.
enum class ConsentAnswer : int32_t { Unknown = 0, Granted = 1, Denied = 2 };

/// The consent of the player of this data folder.
struct ConsentState {
    ConsentAnswer personalisedAds = ConsentAnswer::Unknown;
    ConsentAnswer analytics = ConsentAnswer::Unknown;
    bool childDirected = false; ///< set by the publisher, never asked
    bool operator==(const ConsentState&) const = default;
};

/// "unknown", "granted" or "denied".
const char* consentText(ConsentAnswer answer);

/// The player's consent for personalised ads and analytics, kept in the preference store of
/// the data folder, and the publisher's child-directed flag. Main thread only, except
/// uploadsAllowed. Every change reaches each network client before its next request and
/// each AdvertObserver. With "consent_required" absent and nothing answered or flagged, no
/// network hears of consent at all, so the layer behaves exactly as without it.
class Consent {
public:
    static constexpr const char* TAG = "TarnConsent";
    /// Preference keys: 0 unknown, 1 granted, 2 denied; child directed 1 or 0.
    static constexpr const char* PREF_ADS = "consent_personalised_ads";
    static constexpr const char* PREF_ANALYTICS = "consent_analytics";
    static constexpr const char* PREF_CHILD = "consent_child_directed";
    /// Global configuration keys (booleans): ask for consent before the first ad request;
    /// treat the player as a child (no personalised ads, whatever the answer).
    static constexpr const char* CFG_REQUIRED = "consent_required";
    static constexpr const char* CFG_CHILD = "child_directed";

    static ConsentState state();
    /// Records the player's answers (Unknown leaves that answer as it is), hands them to every
    /// network client and observer, then sends the ad requests that waited for them.
    static void answer(ConsentAnswer personalisedAds, ConsentAnswer analytics);
    /// The studio's own child-directed flag, kept in the data folder; the global
    /// configuration's "child_directed" true also counts.
    static void setChildDirected(bool childDirected);
    /// Whether the global configuration asks for consent ("consent_required": true).
    static bool required();
    /// Consent is required and the player has not answered yet: the game asks now.
    static bool needsAnswer();
    /// No ad request may be sent yet (needsAnswer).
    static bool adsWaiting();
    /// Whether personalised ads may be served: granted, or consent is not required and the
    /// player never denied; never for a child-directed player.
    static bool personalisedAdsAllowed();
    /// Whether analytics may be uploaded: the analytics answer is not denied, and it was
    /// granted when consent is required.
    static bool analyticsAllowed();
    /// analyticsAllowed as last computed on the main thread; safe from any thread.
    static bool uploadsAllowed();
    /// Recomputes what uploadsAllowed answers.
    static void refresh();
    /// A new global configuration was applied: a consent key that is not a boolean gets one
    /// warning line (and counts as false); uploadsAllowed follows the new configuration.
    static void configApplied();

    /// Runs work now, or, while adsWaiting, once the player has answered (in the order given).
    /// Before a network's start (source "Admob", "TopOn", "Unity"; empty for a load) the state
    /// is handed to that network first, when there is any to hand.
    static void whenAdsMayRequest(const std::string& source, std::function<void()> work);
    /// Ad requests and network start-ups waiting for the answer.
    static int32_t waitingRequests();
    /// Hands the state to every network client (each through its own call).
    static void applyToNetworks();
    /// One line: "required True personalised ads unknown analytics unknown child-directed False".
    static std::string describe();
};

} // namespace Tarn

#pragma once

#include <cstdint>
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
/// the data folder, and the publisher's child-directed flag. Main thread only. Every change
/// reaches each network client before its next request and each AdvertObserver.
class Consent {
public:
    static constexpr const char* TAG = "TarnConsent";
    /// Preference keys: 0 unknown, 1 granted, 2 denied; child directed 1 or 0.
    static constexpr const char* PREF_ADS = "consent_personalised_ads";
    static constexpr const char* PREF_ANALYTICS = "consent_analytics";
    static constexpr const char* PREF_CHILD = "consent_child_directed";
    /// The global configuration key that asks for consent before the first ad request.
    static constexpr const char* CFG_REQUIRED = "consent_required";

    static ConsentState state();
    /// Records the player's answers (Unknown leaves that answer as it is) and passes them on.
    static void answer(ConsentAnswer personalisedAds, ConsentAnswer analytics);
    static void setChildDirected(bool childDirected);
    /// Whether the global configuration asks for consent ("consent_required": true).
    static bool required();
    /// No ad request may be sent yet: consent is required and the player has not answered.
    static bool adsWaiting();
    /// Whether personalised ads may be served: granted, or consent is not required and the
    /// player never denied; never for a child-directed player.
    static bool personalisedAdsAllowed();
    /// Whether analytics may be uploaded: the analytics answer is not denied, and it was
    /// granted when consent is required.
    static bool analyticsAllowed();
    /// Hands the state to every network client (each through its own call).
    static void applyToNetworks();
};

} // namespace Tarn

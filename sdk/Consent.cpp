/*
 * Keeps the player's consent and holds ad requests back until a required answer is there. The
 * state is read afresh from the preferences and the global configuration each time; just the
 * upload permission is cached, in an atomic, for the uploader's thread. An answer or a new
 * child-directed flag is written first, then compared with the state before it, and a real change
 * goes to the ad networks and then to the observers. After that, answer releases the queued work.
 */
#include "sdk/Consent.h"

#include <atomic>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/ProcessState.h"
#include "networks/admob/MobileAds.h"
#include "networks/topon/ATSDK.h"
#include "networks/unityads/Advertisement.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn {

namespace {

// Written on the main thread, read by the uploader's thread before each batch.
std::atomic<bool> s_uploadsAllowed{true};

// Work held back while the answer is missing. lineWritten limits the log to one line per wait,
// however many requests queue up.
struct Waiting {
    std::vector<std::function<void()>> work; ///< in the order asked
    bool lineWritten = false;
};

// The hook is registered on first use. hooked is set before that, so the nested call inside the
// hook finds it true and does not register again.
Waiting& waiting() {
    static Waiting w;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        ghost::ProcessState::addResetHook("Tarn.consent", [] {
            waiting() = Waiting();
            s_uploadsAllowed.store(true);
        });
    }
    return w;
}

// A stored number other than 1 or 2 counts as no answer, so a stray 7 reads as Unknown and not as
// consent.
ConsentAnswer answerOf(int32_t stored) {
    if (stored == static_cast<int32_t>(ConsentAnswer::Granted)) return ConsentAnswer::Granted;
    if (stored == static_cast<int32_t>(ConsentAnswer::Denied)) return ConsentAnswer::Denied;
    return ConsentAnswer::Unknown;
}

// A missing configuration, a missing key and a value of another type all give false: neither the
// text "true" nor the number 1 switches a flag on. The type test comes before get, which would
// throw on a mismatch.
bool globalFlag(const char* key) {
    const auto& config = TARNManager::m_gbcfgJson;
    if (!config || !config->is_object()) return false;
    const auto it = config->find(key);
    return it != config->end() && it->is_boolean() && it->get<bool>();
}

bool hasEngine() {
    return ghost::Engine::currentOrNull() != nullptr;
}

const char* flagText(bool flag) {
    return flag ? "True" : "False";
}

void log(const std::string& message) {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, Consent::TAG, message);
}

/// Whether any network is to hear of consent: with the key absent and nothing answered or
/// flagged, none does, so the calls the networks see stay as they were without consent.
bool active() {
    return Consent::required() || !(Consent::state() == ConsentState());
}

// Translates one state into the call each network understands; any other source name does nothing.
// personalised is the final verdict and already includes the child-directed flag, so callers pass
// personalisedAdsAllowed() and not the bare answer.
void applyToNetwork(const std::string& source, const ConsentState& state, bool personalised) {
    if (source == "Admob") {
        ghost::admob::RequestConfiguration configuration;
        configuration.nonPersonalizedAds = !personalised;
        // The tag is set for a child alone; otherwise the configuration keeps its default for it.
        if (state.childDirected)
            configuration.tagForChildDirectedTreatment = ghost::admob::TagForChildDirectedTreatment::True;
        ghost::admob::MobileAds::setRequestConfiguration(configuration);
    } else if (source == "TopOn") {
        ghost::topon::ATSDK::setGDPRLevel(personalised ? ghost::topon::ATGDPRLevel::Personalized
                                                       : ghost::topon::ATGDPRLevel::Nonpersonalized);
    } else if (source == "Unity") {
        ghost::unityads::MetaData gdpr("gdpr");
        gdpr.set("consent", personalised ? "true" : "false");
        ghost::unityads::Advertisement::setMetaData(gdpr);
        ghost::unityads::MetaData user("user");
        // This follows the child flag alone, while "consent" above also follows the answer: a
        // player who denied but is no child sends consent "false" and nonbehavioral "false".
        user.set("nonbehavioral", state.childDirected ? "true" : "false");
        ghost::unityads::Advertisement::setMetaData(user);
    }
}

// Takes the state from before the write. The upload permission is refreshed even when nothing
// differs, but giving the same answer twice tells the networks and observers once. Networks come
// first, so an observer that asks for an ad in its callback finds them up to date.
void changed(const ConsentState& before) {
    Consent::refresh();
    const ConsentState now = Consent::state();
    if (now == before) return;
    Consent::applyToNetworks();
    advertisement::AdvertManager::notifyObservers(
        [&now](advertisement::AdvertObserver& observer) { observer.onConsentChanged(now); });
}

} // namespace

const char* consentText(ConsentAnswer answer) {
    switch (answer) {
    case ConsentAnswer::Granted:
        return "granted";
    case ConsentAnswer::Denied:
        return "denied";
    default:
        return "unknown";
    }
}

ConsentState Consent::state() {
    ConsentState state;
    if (!hasEngine()) return state;
    state.personalisedAds = answerOf(TARNUtil::getPreferenceInt(PREF_ADS));
    state.analytics = answerOf(TARNUtil::getPreferenceInt(PREF_ANALYTICS));
    // Either source is enough, so setChildDirected(false) does not undo a true in the
    // configuration.
    state.childDirected = globalFlag(CFG_CHILD) || TARNUtil::getPreferenceInt(PREF_CHILD) == 1;
    return state;
}

bool Consent::required() {
    return globalFlag(CFG_REQUIRED);
}

bool Consent::needsAnswer() {
    return required() && state().personalisedAds == ConsentAnswer::Unknown;
}

bool Consent::adsWaiting() {
    return needsAnswer();
}

bool Consent::personalisedAdsAllowed() {
    const ConsentState s = state();
    // The refusals come first: a child-directed player gets no personalised ads even after
    // granting them. What remains is Granted, or Unknown, which passes only while consent is not
    // required.
    if (s.childDirected || s.personalisedAds == ConsentAnswer::Denied) return false;
    return s.personalisedAds == ConsentAnswer::Granted || !required();
}

bool Consent::analyticsAllowed() {
    const ConsentState s = state();
    if (s.analytics == ConsentAnswer::Denied) return false;
    return s.analytics == ConsentAnswer::Granted || !required();
}

bool Consent::uploadsAllowed() {
    // Reads the atomic alone, without touching preferences or configuration, which belong to the
    // main thread.
    return s_uploadsAllowed.load();
}

void Consent::refresh() {
    s_uploadsAllowed.store(analyticsAllowed());
}

void Consent::configApplied() {
    const auto& config = TARNManager::m_gbcfgJson;
    if (config && config->is_object())
        for (const char* key : {CFG_REQUIRED, CFG_CHILD})
            if (const auto it = config->find(key); it != config->end() && !it->is_boolean())
                TARNUtil::TARNLog(TARNUtil::LOG_TYPE_WARNING, TAG,
                                  std::string("gbcfg key ") + key + " is not a boolean, taken as false");
    refresh();
}

void Consent::answer(ConsentAnswer personalisedAds, ConsentAnswer analytics) {
    if (!hasEngine()) return;
    // Must be read before the writes below, since state() reads the same preferences and changed()
    // would otherwise see no difference.
    const ConsentState before = state();
    if (personalisedAds != ConsentAnswer::Unknown)
        TARNUtil::setPreferenceInt(PREF_ADS, static_cast<int32_t>(personalisedAds));
    if (analytics != ConsentAnswer::Unknown)
        TARNUtil::setPreferenceInt(PREF_ANALYTICS, static_cast<int32_t>(analytics));
    log("answer personalised ads " + std::string(consentText(personalisedAds)) + " analytics " +
        consentText(analytics));
    changed(before);
    // An answer to analytics alone, as in answer(Unknown, Granted), leaves a required ads question
    // open, so the queue stays. A denial does release it: ads may then be requested, just not
    // personalised ones.
    if (adsWaiting()) return;
    // Taken out first: a released load may ask again, and it then runs at once.
    std::vector<std::function<void()>> released = std::move(waiting().work);
    // Empties the queue for good, as a moved-from vector has no promised content, and lets the
    // next wait write its log line again.
    waiting() = Waiting();
    if (!released.empty()) log(std::to_string(released.size()) + " waiting ad requests go now");
    for (auto& work : released)
        work();
}

void Consent::setChildDirected(bool childDirected) {
    if (!hasEngine()) return;
    const ConsentState before = state();
    TARNUtil::setPreferenceInt(PREF_CHILD, childDirected ? 1 : 0);
    // The queue is left alone here, because waiting depends on the ads answer and not on this
    // flag.
    changed(before);
}

void Consent::whenAdsMayRequest(const std::string& source, std::function<void()> work) {
    if (adsWaiting()) {
        Waiting& w = waiting();
        // The source is not kept with the work. The answer that ends the wait changes the state,
        // so answer has handed it to all three networks before this work runs.
        w.work.push_back(std::move(work));
        if (!w.lineWritten) {
            w.lineWritten = true;
            log("ad requests wait for the player's answer to the consent question");
        }
        return;
    }
    // An empty source marks a load, whose network was given the state at its start or at the last
    // change.
    if (!source.empty() && active()) {
        log("state to " + source + ": " + describe());
        applyToNetwork(source, state(), personalisedAdsAllowed());
    }
    work();
}

int32_t Consent::waitingRequests() {
    return static_cast<int32_t>(waiting().work.size());
}

void Consent::applyToNetworks() {
    const ConsentState s = state();
    // Worked out once, so the three networks get the same verdict.
    const bool personalised = personalisedAdsAllowed();
    log("state to the networks: " + describe());
    for (const char* source : {"Admob", "TopOn", "Unity"})
        applyToNetwork(source, s, personalised);
}

std::string Consent::describe() {
    const ConsentState s = state();
    return std::string("required ") + flagText(required()) + " personalised ads " +
           consentText(s.personalisedAds) + " analytics " + consentText(s.analytics) + " child-directed " +
           flagText(s.childDirected);
}

} // namespace Tarn

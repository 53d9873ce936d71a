#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "networks/common/AdValue.h"

namespace ghost::unityads {

/// How a shown ad ended.
enum class ShowResult { Failed, Skipped, Finished };

/// Text form: "Failed", "Skipped", "Finished".
const char* toString(ShowResult result);

/// Receives every listener notice, from the engine's frame loop (the main thread). The
/// client keeps a set of listeners; each notice goes to all of them.
class IUnityAdsListener {
public:
    virtual ~IUnityAdsListener() = default;
    virtual void onUnityAdsReady(const std::string& unitId) = 0;
    virtual void onUnityAdsDidError(const std::string& message) = 0;
    virtual void onUnityAdsDidStart(const std::string& unitId) = 0;
    virtual void onUnityAdsDidFinish(const std::string& unitId, ShowResult result) = 0;
    /// What one started ad earned, right after its start notice. The default ignores it.
    virtual void onUnityAdsPaid(const std::string& /*unitId*/, const networks::AdValue& /*value*/) {}
};

enum class BannerPosition { TopLeft, TopCenter, TopRight, BottomLeft, BottomCenter, BottomRight, Center };

/// Callbacks of a banner load; either may be empty.
struct BannerLoadOptions {
    std::function<void()> loadCallback;
    std::function<void(const std::string& message)> errorCallback;
};

/// Callbacks of a banner show; any may be empty.
struct BannerOptions {
    std::function<void()> showCallback;
    std::function<void()> hideCallback;
    std::function<void()> clickCallback;
    /// What the banner earned each time it went on screen, right after the show callback.
    std::function<void(const networks::AdValue& value)> paidCallback;
};

/// Settings for the client under one category, as key and text pairs; "gdpr" "consent"
/// "false" and "user" "nonbehavioral" "true" each make its ads non-personalised.
class MetaData {
public:
    explicit MetaData(std::string category) : m_category(std::move(category)) {}
    void set(const std::string& key, const std::string& value) { m_values[key] = value; }
    const std::string& category() const { return m_category; }
    const std::map<std::string, std::string>& values() const { return m_values; }

private:
    std::string m_category;
    std::map<std::string, std::string> m_values;
};

/// The Unity Ads client, process-wide. Units become ready by themselves after start-up (and
/// again after each show); there is no load request for full-screen ads. Every notice and
/// callback is delivered from the engine's frame loop, never from inside the call that
/// caused it.
class Advertisement {
public:
    static void initialize(const std::string& gameId, bool testMode);
    static bool isInitialized();
    /// Adding a listener does not replay notices given before; adding one twice is one entry.
    /// Not owned.
    static void addListener(IUnityAdsListener* listener);
    /// Call before the listener is destroyed.
    static void removeListener(IUnityAdsListener* listener);
    static bool isReady(const std::string& unitId);
    /// A unit that is not ready finishes at once with ShowResult::Failed.
    static void show(const std::string& unitId);
    /// Applies to the ads that become ready or are shown from now on; may come before
    /// initialize. A later value of a key replaces the earlier one.
    static void setMetaData(const MetaData& metaData);

    /// The banner facility: one banner on screen at a time.
    class Banner {
    public:
        /// Applies to banners shown later.
        static void setPosition(BannerPosition position);
        static void load(const std::string& unitId, BannerLoadOptions options);
        static void show(const std::string& unitId, BannerOptions options);
        /// Takes the banner off the screen (its hide callback runs); destroy also releases it,
        /// so it must be loaded again.
        static void hide(bool destroy = false);
        static bool isLoaded();
    };
};

} // namespace ghost::unityads

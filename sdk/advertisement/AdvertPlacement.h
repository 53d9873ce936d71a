#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "sdk/TarnTypes.h"
#include "sdk/advertisement/AdvertBaseController.h"
#include "sdk/advertisement/AdvertControllerListener.h"
#include "sdk/advertisement/AdvertListener.h"
#include "sdk/advertisement/MediationOptions.h"

namespace Tarn::advertisement {

/// One named advertising position ("levelend_it") with its controllers in configuration
/// order; picks the controller to show by priority, rotation or chance and forwards the
/// controllers' events to the game's listener. Created and owned by the AdvertManager;
/// main thread only.
class AdvertPlacement : public AdvertControllerListener {
public:
    /// The tag of the placement's log lines.
    static constexpr const char* TAG = "AdvertPlacement adver";
    /// "showtype" 0: the first ready controller in configuration order.
    static constexpr int32_t SHOWTYPE_PRIORITY = 0;
    /// "showtype" 1: the controller after the last one shown, kept across runs.
    static constexpr int32_t SHOWTYPE_ROTATE = 1;
    /// "showtype" 2: a controller drawn by chance from the engine's random source.
    static constexpr int32_t SHOWTYPE_RANDOM = 2;

    /// A placement of ad type type named position; showType one of SHOWTYPE_*; ifShow false
    /// switches it off; ifDebug adds debug log lines.
    /// validLaunchTimes: the launch count from which the placement is active; <= 0 always.
    AdvertPlacement(int32_t type, std::string position, int32_t showType, int32_t validLaunchTimes,
                    bool ifShow, bool ifDebug);
    /// Destroys its controllers with it.
    ~AdvertPlacement() override;
    AdvertPlacement(const AdvertPlacement&) = delete;
    AdvertPlacement& operator=(const AdvertPlacement&) = delete;

    /// The launch count from which the placement is active (<= 0: always).
    virtual int32_t ValidLaunchTime() const { return m_validLaunchTimes; }
    /// The ad type code (AdvertManager::ADTYPE_*).
    int32_t Type() const { return m_type; }
    /// The placement's name ("levelend_it").
    const std::string& position() const { return m_position; }

    /// Builds the controller for one "adList" entry of the given source and appends it;
    /// an entry that cannot become a controller is skipped with one error line.
    virtual void addAdvertController(const Json& cfgObj, const OptString& source);

    /// Asks every controller to load (or load and show as soon as each is ready).
    /// listener replaces the stored one when given. Returns whether they were asked: false
    /// when switched off, not yet valid at this launch count, or without controllers.
    bool internalLoad(const ghost::ObjectRef& gameObject, AdvertListener* listener, bool ifLoadAndShow);
    /// internalLoad without showing.
    bool load(const ghost::ObjectRef& gameObject, AdvertListener* listener);
    /// internalLoad that shows each ad as soon as it is ready.
    bool loadAndShow(const ghost::ObjectRef& gameObject, AdvertListener* listener);
    /// Asks every controller (each may start a reload of an expired ad); true if any is ready.
    virtual bool isLoaded();
    /// Shows the first ready controller from the show type's start index, wrapping once;
    /// one not ready is asked to load. listener replaces the stored one when given. Returns
    /// whether a controller showed its ad.
    virtual bool show(const ghost::ObjectRef& gameObject, AdvertListener* listener);
    /// Asks every controller to close its ad; true.
    virtual bool close();
    /// Asks every controller to hide its ad (banners); true.
    virtual bool hide();
    /// A new configuration replaced this placement (the manager keeps it as its backup): an ad
    /// still on screen reports to it up to its close, then its controllers hear nothing more.
    void retire();

    /// Tells the game's listener onAdLoaded.
    void onAdLoaded(AdvertBaseController* controller) override;
    /// Tells the game's listener onAdShowed.
    void onAdShowed(AdvertBaseController* controller) override;
    /// Tells the game's listener onAdClicked.
    void onAdClicked(AdvertBaseController* controller) override;
    /// Notes the reward (ifRewarded) and tells the game's listener onAdRewarded.
    void onAdRewarded(AdvertBaseController* controller, const OptString& message) final;
    /// Keeps error as lastError with one error line; the game's listener is not told.
    void onAdError(AdvertBaseController* controller, const OptString& error) override;
    /// Tells the game's listener onAdFinished.
    void onAdFinish(AdvertBaseController* controller) override;

    /// How many controllers the placement holds.
    size_t controllerCount() const { return m_controllerList.size(); }
    /// The controller at index in configuration order; null past the end.
    AdvertBaseController* controller(size_t index) const {
        return index < m_controllerList.size() ? m_controllerList[index].get() : nullptr;
    }
    /// The show type (SHOWTYPE_*).
    int32_t showType() const { return m_showType; }
    /// Whether the placement is switched on ("ifshow").
    bool ifShow() const { return m_ifShow; }
    /// The index of the controller shown last; -1 before the first show.
    int32_t lastIndex() const { return m_lastIndex; }
    /// The error of the last failed load or show; none before one.
    const OptString& lastError() const { return m_error; }
    /// Whether a rewarded ad of this placement earned its reward in this run.
    bool ifRewarded() const { return m_ifRewarded; }
    /// The stored game listener, or null when none was given or it is gone.
    AdvertListener* listener() const;

    /// The placement's opt-in retry and caps ("retry", "caps" of its place object).
    void setOptions(const PlacementOptions& options) { m_options = options; }
    /// The options set by setOptions; all off by default.
    const PlacementOptions& options() const { return m_options; }
    /// The cap that refuses a show now ("session cap 3 of 3"); none when a show may go ahead.
    std::optional<std::string> capHeld() const;
    /// The retry of one controller: its failed loads in a row and the engine time of its next
    /// try (negative when none is waiting).
    struct RetryState {
        int32_t failures = 0;    ///< failed loads in a row
        double nextTryAt = -1.0; ///< [Units: s] engine time of the next try; negative: none waits
        uint64_t generation = 0; ///< a fill or a newer failure makes a waiting try stale
    };
    /// The retry of the controller at index (0: the first); a default state for none there.
    RetryState retryState(size_t index) const;

private:
    void scheduleRetry(AdvertBaseController* controller);
    void retryNow(size_t index, uint64_t generation);
    RetryState* retrySlot(const AdvertBaseController* controller);

    int32_t getNextControllerIndex(int32_t currentIndex) const;
    int32_t CurrentShowIndexByShowType();
    int32_t getControllerIndex(const AdvertBaseController& controller) const;
    void setListener(AdvertListener* listener);
    void log(int type, const std::string& message) const;
    std::string launchText(const char* what) const;

    int32_t m_type;
    std::string m_position;
    int32_t m_showType;
    int32_t m_validLaunchTimes;
    bool m_ifShow;
    bool m_ifDebug;
    AdvertListener* m_listener = nullptr;
    std::weak_ptr<const void> m_listenerLifetime;
    int32_t m_lastIndex = -1;
    OptString m_error;
    bool m_ifRewarded = false;
    std::vector<std::unique_ptr<AdvertBaseController>> m_controllerList;
    PlacementOptions m_options;
    std::vector<RetryState> m_retries; ///< by controller index, sized on first use
    bool m_retired = false;
    /// Expires with the placement; a waiting retry holds it weakly.
    std::shared_ptr<const void> m_alive = std::make_shared<char>();
};

} // namespace Tarn::advertisement

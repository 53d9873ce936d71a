#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "networks/common/AdValue.h"

namespace ghost::admob {

/// Size of a banner view in density-independent pixels.
struct AdSize {
    int width = 0;
    int height = 0;
    /// The standard banner, 320 x 50.
    static const AdSize Banner;
    bool operator==(const AdSize&) const = default;
};

/// Where a banner view is anchored on the screen.
enum class AdPosition { Top, Bottom };

/// A request for an ad. Nothing in it is read yet: every request is the empty one.
class AdRequest {
public:
    class Builder {
    public:
        AdRequest build() const { return AdRequest{}; }
    };
};

/// What a reward is worth, as the network reports it.
struct Reward {
    std::string type;
    double amount = 0.0;
    /// "Reward(type, amount)", the amount in decimal without trailing zeros.
    std::string toString() const;
};

/// Argument of events that carry nothing; its text form is "AdEventArgs".
struct AdEventArgs {
    std::string toString() const { return "AdEventArgs"; }
};

struct AdFailedToLoadEventArgs {
    std::string message;
};

struct AdErrorEventArgs {
    std::string message;
};

/// Argument of the paid event: what one impression earned.
struct AdValueEventArgs {
    networks::AdValue value;
};

/// The status handed to the start-up completion callback.
class InitializationStatus {
public:
    InitializationStatus() = default;
    explicit InitializationStatus(std::string description) : m_description(std::move(description)) {}
    /// The adapters' states in one line of text.
    std::string toString() const { return m_description; }

private:
    std::string m_description;
};

namespace detail {
struct AdObjectAccess;
}

/// Common part of banner views, interstitials and rewarded ads: the unit id. Hold ad objects
/// in a std::shared_ptr (std::make_shared): the client keeps them alive while it still has
/// events of theirs to raise.
class AdObject : public std::enable_shared_from_this<AdObject> {
public:
    explicit AdObject(std::string unitId);
    virtual ~AdObject();
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;
    const std::string& unitId() const { return m_unitId; }

private:
    friend struct detail::AdObjectAccess;
    std::string m_unitId;
    // Shared with the client's thread.
    std::atomic<bool> m_loaded{false};
    std::atomic<bool> m_destroyed{false};
    std::atomic<bool> m_visible{false};
};

/// An event of an ad object. Handlers are added, never removed, and run in the order added
/// on the client's own thread, each with the sending object and the event argument.
/// add() is safe from any thread, also while the event is being raised.
template <class Args> class Event {
public:
    using Handler = std::function<void(const AdObject& sender, const Args& args)>;

    void add(Handler handler) {
        std::lock_guard lock(m_mutex);
        m_handlers.push_back(std::make_shared<Handler>(std::move(handler)));
    }
    void operator+=(Handler handler) { add(std::move(handler)); }

    /// Calls every handler added before the call; the client's thread only.
    void raise(const AdObject& sender, const Args& args) const {
        std::vector<std::shared_ptr<Handler>> handlers;
        {
            std::lock_guard lock(m_mutex);
            handlers = m_handlers;
        }
        for (const auto& h : handlers)
            if (*h) (*h)(sender, args);
    }
    size_t handlerCount() const {
        std::lock_guard lock(m_mutex);
        return m_handlers.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Handler>> m_handlers;
};

/// The events of the ad objects that load and show without a reward: banner views and
/// interstitials.
struct ScreenAdEvents {
    Event<AdEventArgs> OnAdLoaded;
    Event<AdFailedToLoadEventArgs> OnAdFailedToLoad;
    Event<AdEventArgs> OnAdOpening;
    Event<AdEventArgs> OnAdClosed;
    Event<AdEventArgs> OnAdLeavingApplication;
    /// Raised once per impression, after its opening (a banner: after each time it went on screen).
    Event<AdValueEventArgs> OnPaidEvent;
};

} // namespace ghost::admob

/*
 * Keeps at most one full-screen ad and a map of banner records, and draws nothing. showFullScreen
 * stores the ad and puts a frame hook on the current engine; the hook calls onFrame, which
 * compares engine time with the opening time and ends the ad through finish. The hook reaches the
 * surface through a shared token, so the engine and the surface may be destroyed in either order.
 */
#include "engine/ads/HeadlessAdSurface.h"

#include "engine/Engine.h"
#include "engine/Log.h"

namespace ghost::ads {

namespace {
// Outlives the surface inside the engine's frame hook; a surface that has gone leaves it null.
struct HookToken {
    HeadlessAdSurface* surface = nullptr;
};
} // namespace

struct HeadlessAdSurface::Hook {
    // Weak, so that the engine's hook owns the token: when the engine drops its hooks this
    // expires, which tells the surface that its timer has gone.
    std::weak_ptr<HookToken> installed;
};

HeadlessAdSurface::HeadlessAdSurface() : m_hook(std::make_unique<Hook>()) {}

HeadlessAdSurface::~HeadlessAdSurface() {
    if (auto token = m_hook->installed.lock()) token->surface = nullptr;
}

void HeadlessAdSurface::showFullScreen(FullScreenAd ad) {
    // An ad timed by an engine that has gone would otherwise stay up for good.
    if (m_current && m_hook->installed.expired()) {
        Log::warning("ads: the engine timing " + m_current->network + " " + m_current->unitId +
                     " has gone; it is closed");
        // The stale ad's onClosed may itself show another ad, so m_current is tested afresh below.
        finish(false);
    }
    if (m_current) {
        Log::warning("ads: a full-screen ad is already up; " + ad.network + " " + ad.unitId +
                     " is closed at once");
        // The refused ad hears onClosed alone, with neither onOpened nor a reward, and the ad
        // already up is untouched.
        if (ad.onClosed) ad.onClosed();
        return;
    }
    Engine* engine = Engine::currentOrNull();
    m_current = std::move(ad);
    m_openedAt = engine ? engine->time().time : 0.0;
    if (m_current->onOpened) m_current->onOpened();
    if (!m_current) return; // closed from inside onOpened
    if (!engine) {
        Log::warning("ads: no engine to time the ad; it closes at once");
        finish(m_current->kind == FullScreenKind::Rewarded);
        return;
    }
    // A hook of an engine that has gone was released with it, which the expired token shows.
    if (m_hook->installed.expired() || m_hookEngine != engine) {
        // Detaches the hook of another engine that is still alive, so that two engines never both
        // drive onFrame.
        if (auto old = m_hook->installed.lock()) old->surface = nullptr;
        auto token = std::make_shared<HookToken>();
        token->surface = this;
        m_hook->installed = token;
        m_hookEngine = engine;
        engine->addFrameHook([token] {
            if (token->surface) token->surface->onFrame();
        });
    }
}

bool HeadlessAdSurface::fullScreenAdShowing() const {
    return m_current.has_value();
}

void HeadlessAdSurface::onFrame() {
    if (!m_current) return;
    Engine* engine = Engine::currentOrNull();
    if (!engine) return;
    // An ad opened at 12.0 with a duration of 5 closes on the first frame whose time is at least
    // 17.0.
    if (engine->time().time - m_openedAt >= m_current->durationSeconds)
        finish(m_current->kind == FullScreenKind::Rewarded);
}

// Moves the ad out and clears m_current before any callback runs, so a callback may show the next
// ad, and a nested finish does not close this one twice.
void HeadlessAdSurface::finish(bool grantReward) {
    if (!m_current) return;
    FullScreenAd ad = std::move(*m_current);
    m_current.reset();
    if (grantReward && ad.onRewardGranted) ad.onRewardGranted();
    if (ad.onClosed) ad.onClosed();
}

void HeadlessAdSurface::closeFullScreen() {
    finish(false);
}

void HeadlessAdSurface::showBanner(const std::string& network, const std::string& unitId, BannerEdge edge) {
    // Creates the record on first use and reuses it later, so a label survives hiding and showing
    // again until removeBanner drops it.
    auto& banner = m_banners[{network, unitId}];
    banner.edge = edge;
    banner.visible = true;
}

void HeadlessAdSurface::hideBanner(const std::string& network, const std::string& unitId) {
    auto it = m_banners.find({network, unitId});
    if (it != m_banners.end()) it->second.visible = false;
}

void HeadlessAdSurface::removeBanner(const std::string& network, const std::string& unitId) {
    m_banners.erase({network, unitId});
}

void HeadlessAdSurface::labelBanner(const std::string& network, const std::string& unitId,
                                    const std::string& label) {
    if (auto it = m_banners.find({network, unitId}); it != m_banners.end()) it->second.label = label;
}

std::string HeadlessAdSurface::bannerLabel(const std::string& network, const std::string& unitId) const {
    auto it = m_banners.find({network, unitId});
    return it == m_banners.end() ? std::string() : it->second.label;
}

std::optional<BannerEdge> HeadlessAdSurface::bannerShownAt(const std::string& network,
                                                           const std::string& unitId) const {
    auto it = m_banners.find({network, unitId});
    if (it == m_banners.end() || !it->second.visible) return std::nullopt;
    return it->second.edge;
}

} // namespace ghost::ads

/*
 * Shows test ads on the game's own screen: one full-screen ad at a time in m_current, and banner
 * strips kept in m_banners. showFullScreen() only stores the ad; the next tick() opens it and
 * later ticks grant a rewarded ad's reward, so without ticks neither the countdown nor the close
 * button moves on. press() and draw() use the time the last tick() left in m_now and the same
 * layout helpers, so what is drawn and what is hit agree for one screen size. The ad's callbacks
 * run inside showFullScreen(), tick() and press().
 */
#include "engine/sdl/SdlAdSurface.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/TextRenderer.h"

namespace ghost::sdl {

namespace {
constexpr float BANNER_HEIGHT = 56.0f; // pixels at the reference size

// Skips an empty callback, since calling an empty std::function throws.
void call(const std::function<void()>& f) {
    if (f) f();
}

// Centres the card at 86% of the width and 80% of the height, capped at 980 by 620 scaled units.
// With a scale of 1 on 1000 by 700 pixels it is 860 by 560 and starts at (70, 70).
ScreenRect cardRect(Vec2 screen) {
    float s = UiRect::scaleFor(screen);
    float w = std::min(screen.x * 0.86f, 980.0f * s), h = std::min(screen.y * 0.8f, 620.0f * s);
    return {(screen.x - w) * 0.5f, (screen.y - h) * 0.5f, w, h};
}
} // namespace

// A negative delay counts as 0, which makes the close button active from the tick that opens the
// ad.
SdlAdSurface::SdlAdSurface(double closeDelaySeconds) : m_closeDelay(std::max(0.0, closeDelaySeconds)) {}

void SdlAdSurface::showFullScreen(ads::FullScreenAd ad) {
    // A second ad is refused, not queued. Its onClosed still runs, without onOpened before it, so
    // a caller waiting for its ad to end is not left hanging.
    if (m_current) {
        Log::warning("ads: a full-screen ad is already up; closing " + ad.network + " " + ad.unitId);
        call(ad.onClosed);
        return;
    }
    // openedAt stays empty because time arrives only with tick(): the countdown starts there, not
    // at this call.
    m_current = Showing{std::move(ad), std::nullopt, false};
}

void SdlAdSurface::showBanner(const std::string& network, const std::string& unitId, ads::BannerEdge edge) {
    // Creates the entry on the first show; a banner that was only hidden comes back with its
    // label.
    auto& b = m_banners[{network, unitId}];
    b.edge = edge;
    b.visible = true;
}

void SdlAdSurface::hideBanner(const std::string& network, const std::string& unitId) {
    if (auto it = m_banners.find({network, unitId}); it != m_banners.end()) it->second.visible = false;
}

void SdlAdSurface::removeBanner(const std::string& network, const std::string& unitId) {
    m_banners.erase({network, unitId});
}

void SdlAdSurface::labelBanner(const std::string& network, const std::string& unitId,
                               const std::string& label) {
    // A label for a banner that was never shown, or was removed, is dropped: no entry is made for
    // it.
    if (auto it = m_banners.find({network, unitId}); it != m_banners.end()) it->second.label = label;
}

size_t SdlAdSurface::bannersShown() const {
    return static_cast<size_t>(
        std::count_if(m_banners.begin(), m_banners.end(), [](const auto& kv) { return kv.second.visible; }));
}

void SdlAdSurface::tick(double now) {
    m_now = now;
    if (!m_current) return;
    if (!m_current->openedAt) {
        m_current->openedAt = now;
        call(m_current->ad.onOpened);
        // The handler may have closed the ad through press(), so m_current is checked again before
        // it is read below.
        if (!m_current) return;
    }
    // An ad opened at 10.0 with a duration of 5 is granted on the first tick at 15.0 or later; a
    // duration of 0 is granted in the tick that opens it.
    if (m_current->ad.kind == ads::FullScreenKind::Rewarded && !m_current->rewardGranted &&
        now - *m_current->openedAt >= m_current->ad.durationSeconds) {
        // Set before the call, so a handler that ends up in tick() again cannot grant the reward
        // twice.
        m_current->rewardGranted = true;
        call(m_current->ad.onRewardGranted);
    }
}

double SdlAdSurface::secondsLeft() const {
    if (!m_current || m_current->ad.kind != ads::FullScreenKind::Rewarded || m_current->rewardGranted)
        return 0.0;
    // Before the first tick m_now stands in for the opening time, so the full duration is
    // reported.
    double opened = m_current->openedAt.value_or(m_now);
    return std::max(0.0, m_current->ad.durationSeconds - (m_now - opened));
}

// A rewarded ad can be closed only once its reward is granted, and m_closeDelay plays no part; an
// interstitial waits for m_closeDelay alone.
bool SdlAdSurface::closeActive() const {
    if (!m_current || !m_current->openedAt) return false;
    if (m_current->ad.kind == ads::FullScreenKind::Rewarded) return m_current->rewardGranted;
    return m_now - *m_current->openedAt >= m_closeDelay;
}

std::optional<ScreenRect> SdlAdSurface::closeButtonRect(Vec2 screen) const {
    if (!m_current) return std::nullopt;
    float s = UiRect::scaleFor(screen);
    float size = 64.0f * s;
    ScreenRect card = cardRect(screen);
    // Sits 12 scaled units inside the card's top right corner. For the card at (70, 70), 860 wide,
    // at scale 1: x = 70 + 860 - 64 - 12 = 854 and y = 82.
    return ScreenRect{card.x + card.w - size - 12.0f * s, card.y + 12.0f * s, size, size};
}

// Needs a current ad, as it dereferences m_current unchecked; press() makes sure of that.
void SdlAdSurface::close() {
    // Moved out first: the closed handler may show the next ad.
    ads::FullScreenAd ad = std::move(m_current->ad);
    m_current.reset();
    call(ad.onClosed);
}

// Visible banners on one edge stack in the map's key order, network first and then unit id, and
// hidden ones leave no gap. At scale 1 on a screen 700 high, the second bottom banner has stack 1
// and y = 700 - 56 * 2 = 588.
std::optional<ScreenRect> SdlAdSurface::bannerRect(const std::pair<std::string, std::string>& key,
                                                   Vec2 screen) const {
    auto it = m_banners.find(key);
    if (it == m_banners.end() || !it->second.visible) return std::nullopt;
    float h = BANNER_HEIGHT * UiRect::scaleFor(screen);
    int stack = 0;
    for (const auto& [k, b] : m_banners) {
        if (k == key) break;
        if (b.visible && b.edge == it->second.edge) ++stack;
    }
    float y = it->second.edge == ads::BannerEdge::Top ? h * static_cast<float>(stack)
                                                      : screen.y - h * static_cast<float>(stack + 1);
    return ScreenRect{0.0f, y, screen.x, h};
}

bool SdlAdSurface::press(Vec2 pixel, Vec2 screen) {
    if (m_current) {
        // The rect can be dereferenced here because it is empty only without a current ad. A press
        // on the inactive button falls through both branches: it is swallowed but not counted as a
        // click.
        if (closeActive() && closeButtonRect(screen)->contains(pixel)) {
            close();
        } else if (m_current->openedAt && cardRect(screen).contains(pixel) &&
                   !closeButtonRect(screen)->contains(pixel)) {
            call(m_current->ad.onClicked);
        }
        return true;
    }
    // A banner only keeps the press from the game; no callback runs.
    for (const auto& [key, b] : m_banners)
        if (auto r = bannerRect(key, screen); r && r->contains(pixel)) return true;
    return false;
}

void SdlAdSurface::draw(Painter& p, TextRenderer& text, Vec2 screen) const {
    const float s = UiRect::scaleFor(screen);
    // Banners come first so that the full-screen ad's dark veil covers them.
    for (const auto& [key, b] : m_banners) {
        auto r = bannerRect(key, screen);
        if (!r) continue;
        p.fillGradientRect(*r, Color::hex(0x2F80ED), Color::hex(0x1C5DB8));
        p.fillRoundedRect({r->x + 8 * s, r->y + 10 * s, 56 * s, r->h - 20 * s}, 6 * s, Color::hex(0xFFD43B));
        text.draw(p, "Ad", {r->x + 8 * s, r->y + 10 * s, 56 * s, r->h - 20 * s}, 20 * s, Color::hex(0x1B2233),
                  TextAlign::Center);
        const std::string note = b.label.empty() ? std::string() : "  (" + b.label + ")";
        text.draw(p, "Test banner  " + key.first + "  " + key.second + note,
                  {r->x + 80 * s, r->y, r->w - 96 * s, r->h}, 22 * s, Color::white(), TextAlign::Left);
    }
    if (!m_current) return;
    const auto& ad = m_current->ad;
    p.fillRect({0, 0, screen.x, screen.y}, Color::hex(0x0B0E14, 205));
    ScreenRect card = cardRect(screen);
    p.fillRoundedRect(card, 18 * s, Color::hex(0xF8F9FC));
    ScreenRect hero{card.x, card.y, card.w, card.h * 0.42f};
    // The gradient has square corners, so it starts 18 units down. The rounded strip drawn next,
    // in the gradient's top colour, fills the gap with corners that match the card's, and its
    // lower half overlaps the gradient.
    p.fillGradientRect({hero.x, hero.y + 18 * s, hero.w, hero.h - 18 * s}, Color::hex(0x7B61FF),
                       Color::hex(0x2F80ED));
    p.fillRoundedRect({hero.x, hero.y, hero.w, 36 * s}, 18 * s, Color::hex(0x7B61FF));
    bool rewarded = ad.kind == ads::FullScreenKind::Rewarded;
    text.draw(p, rewarded ? "Rewarded video" : "Interstitial",
              {hero.x, hero.y + hero.h * 0.15f, hero.w, hero.h * 0.4f}, 46 * s, Color::white(),
              TextAlign::Center);
    text.draw(p, ad.label.empty() ? std::string("Test ad") : "Test ad  (" + ad.label + ")",
              {hero.x, hero.y + hero.h * 0.55f, hero.w, hero.h * 0.3f}, 28 * s, Color::white().withAlpha(210),
              TextAlign::Center);

    ScreenRect body{card.x + 40 * s, hero.y + hero.h + 24 * s, card.w - 80 * s, card.h - hero.h - 48 * s};
    float row = body.h / 4.0f;
    text.draw(p, ad.network, {body.x, body.y, body.w, row}, 40 * s, Color::hex(0x1B2233), TextAlign::Center);
    text.draw(p, ad.unitId, {body.x, body.y + row, body.w, row}, 24 * s, Color::hex(0x5B6478),
              TextAlign::Center);
    std::string status;
    if (rewarded)
        status = m_current->rewardGranted
                     ? "Reward granted"
                     : "Reward in " + std::to_string(static_cast<int>(std::ceil(secondsLeft()))) + " s";
    else
        status = "This is a sandbox ad: nothing is bought or tracked";
    text.draw(p, status, {body.x, body.y + row * 2.0f, body.w, row}, 26 * s, Color::hex(0x2F80ED),
              TextAlign::Center);
    if (rewarded) {
        // The lower limit keeps a duration of 0 from dividing by zero. With 2 of 5 seconds left
        // the bar is filled to 1 - 2 / 5 = 0.6.
        double total = std::max(0.001, ad.durationSeconds);
        float done = static_cast<float>(std::clamp(1.0 - secondsLeft() / total, 0.0, 1.0));
        ScreenRect bar{body.x + body.w * 0.1f, body.y + row * 3.2f, body.w * 0.8f, 12 * s};
        p.fillRoundedRect(bar, 6 * s, Color::hex(0xDDE3EE));
        p.fillRoundedRect({bar.x, bar.y, bar.w * done, bar.h}, 6 * s, Color::hex(0x27AE60));
    }

    ScreenRect c = *closeButtonRect(screen);
    bool active = closeActive();
    p.fillCircle(c.center(), c.w * 0.5f, active ? Color::hex(0x1B2233, 230) : Color::hex(0x1B2233, 110));
    float k = c.w * 0.2f, w = std::max(2.0f, 5 * s);
    Color mark = active ? Color::white() : Color::white().withAlpha(120);
    p.line({c.center().x - k, c.center().y - k}, {c.center().x + k, c.center().y + k}, w, mark);
    p.line({c.center().x - k, c.center().y + k}, {c.center().x + k, c.center().y - k}, w, mark);
    // An interstitial shows its remaining delay to the left of the button; a rewarded ad has its
    // status line and bar instead.
    if (!active && !rewarded && m_current->openedAt) {
        double left = std::max(0.0, m_closeDelay - (m_now - *m_current->openedAt));
        text.draw(p, std::to_string(static_cast<int>(std::ceil(left))), {c.x - c.w * 1.1f, c.y, c.w, c.h},
                  26 * s, Color::white(), TextAlign::Center);
    }
}

} // namespace ghost::sdl

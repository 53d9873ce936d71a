/*
 * Records each request made of a banner view, updates its flags and then passes the request to the
 * current driver. The flags are set before the driver is called, because its tasks read them later
 * to decide whether to draw. After destroy(), further requests are still recorded but go no
 * further.
 */
#include "networks/admob/BannerView.h"

#include "engine/Log.h"
#include "networks/admob/AdMobClient.h"
#include "networks/common/DriverState.h"

namespace ghost::admob {

using namespace detail;
namespace calls = networks::driver;

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : AdObject(std::move(unitId)), m_size(size), m_position(position) {
    // The parameter has been moved from by now, so the id is read back from the base class.
    calls::record(NETWORK, "createBannerView",
                  {this->unitId(), std::to_string(size.width) + "x" + std::to_string(size.height),
                   position == AdPosition::Top ? "Top" : "Bottom"});
}

BannerView::~BannerView() = default;

bool BannerView::isDestroyed() const {
    return AdObjectAccess::isDestroyed(*this);
}

void BannerView::loadAd(const AdRequest& /*request*/) {
    calls::record(NETWORK, "loadAd", {"banner", unitId()});
    if (isDestroyed()) {
        Log::warning("admob: loadAd on a destroyed banner view " + unitId() + "; ignored");
        return;
    }
    AdObjectAccess::loaded(*this) = false;
    driver()->load(*this);
}

void BannerView::show() {
    calls::record(NETWORK, "show", {"banner", unitId()});
    if (isDestroyed()) return;
    // Set even when nothing is loaded yet; the sandbox reads it when the load fills and puts the
    // view up then.
    AdObjectAccess::visible(*this) = true;
    driver()->showBanner(*this);
}

void BannerView::hide() {
    calls::record(NETWORK, "hide", {"banner", unitId()});
    if (isDestroyed()) return;
    AdObjectAccess::visible(*this) = false;
    driver()->hideBanner(*this);
}

void BannerView::destroy() {
    calls::record(NETWORK, "destroy", {"banner", unitId()});
    // The exchange lets just the first destroy() through to the driver, even with two callers at
    // once.
    if (AdObjectAccess::destroyed(*this).exchange(true)) return;
    AdObjectAccess::visible(*this) = false;
    AdObjectAccess::loaded(*this) = false;
    driver()->removeBanner(*this);
}

} // namespace ghost::admob

#include "networks/admob/BannerView.h"

#include "engine/Log.h"
#include "networks/admob/AdMobClient.h"
#include "networks/common/DriverState.h"

namespace ghost::admob {

using namespace detail;
namespace driver = networks::driver;

namespace {
const char* positionName(AdPosition position) {
    return position == AdPosition::Top ? "Top" : "Bottom";
}
} // namespace

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : AdObject(std::move(unitId)), m_size(size), m_position(position) {
    driver::record(NETWORK, "createBannerView",
                   {this->unitId(), std::to_string(size.width) + "x" + std::to_string(size.height),
                    positionName(position)});
}

BannerView::~BannerView() = default;

bool BannerView::isDestroyed() const {
    return AdObjectAccess::isDestroyed(*this);
}

void BannerView::loadAd(const AdRequest& /*request*/) {
    driver::record(NETWORK, "loadAd", {"banner", unitId()});
    if (isDestroyed()) {
        Log::warning("admob: loadAd on a destroyed banner view " + unitId() + "; ignored");
        return;
    }
    AdObjectAccess::loaded(*this) = false;
    if (driver::scripted()) return;
    if (auto self = owning(*this, "loadAd")) sandboxLoad(self);
}

void BannerView::show() {
    driver::record(NETWORK, "show", {"banner", unitId()});
    if (isDestroyed()) return;
    AdObjectAccess::visible(*this) = true;
    if (driver::scripted()) return;
    if (auto self = owning(*this, "show")) sandboxShowBanner(std::static_pointer_cast<BannerView>(self));
}

void BannerView::hide() {
    driver::record(NETWORK, "hide", {"banner", unitId()});
    if (isDestroyed()) return;
    AdObjectAccess::visible(*this) = false;
    if (driver::scripted()) return;
    if (auto self = owning(*this, "hide")) sandboxHideBanner(std::static_pointer_cast<BannerView>(self));
}

void BannerView::destroy() {
    driver::record(NETWORK, "destroy", {"banner", unitId()});
    if (AdObjectAccess::destroyed(*this).exchange(true)) return;
    AdObjectAccess::visible(*this) = false;
    AdObjectAccess::loaded(*this) = false;
    if (driver::scripted()) return;
    if (auto self = owning(*this, "destroy")) sandboxRemoveBanner(std::static_pointer_cast<BannerView>(self));
}

} // namespace ghost::admob

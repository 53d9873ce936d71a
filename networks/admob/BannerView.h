#pragma once

#include <string>

#include "networks/admob/AdTypes.h"

namespace ghost::admob {

/// A banner strip for one unit at a size and anchor position. Created with no request;
/// loadAd fetches, show and hide move it on and off the screen, destroy releases it.
/// Events are raised on the client's own thread.
class BannerView : public AdObject, public ScreenAdEvents {
public:
    BannerView(std::string unitId, AdSize size, AdPosition position);
    ~BannerView() override;

    void loadAd(const AdRequest& request);
    void show();
    void hide();
    /// After destroy the view does nothing and raises no further events.
    void destroy();

    AdSize size() const { return m_size; }
    AdPosition position() const { return m_position; }
    bool isDestroyed() const;

private:
    AdSize m_size;
    AdPosition m_position;
};

} // namespace ghost::admob

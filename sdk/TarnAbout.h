#pragma once

#include "engine/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "sdk/TarnConsent.h"
#include "sdk/TarnTypes.h"

namespace Tarn {

/// The about panel: application name and version, privacy policy, privacy options (the
/// consent panel again), feedback mail, sharing and a close button. Sits on the panel's own scene object; the
/// scene wires the widget fields before the panel starts. Main thread only.
class TarnAbout : public ghost::Component {
public:
    /// Fills the labels from the localization tables and registers the button handlers.
    void start() override;

    /// An absent subject hides the share button; absent privacy or bbs keep the stored value.
    void setAboutParam(OptString shareSubject, OptString shareBody, OptString privacy, OptString bbs);

    ghost::ComponentRef<ghost::Button> shareButton;    ///< carries a TarnShare
    ghost::ComponentRef<ghost::Button> privacyButton;  ///< caption label on a child
    ghost::ComponentRef<ghost::Button> feedbackButton; ///< caption label on a child
    ghost::ComponentRef<ghost::Button> closeButton;
    ghost::ComponentRef<ghost::TextLabel> appNameText;
    ghost::ComponentRef<ghost::TextLabel> appVersionText;
    /// Opens consentPanel, so the player can change the answer; caption label on a child.
    ghost::ComponentRef<ghost::Button> privacyOptionsButton;
    ghost::ComponentRef<TarnConsent> consentPanel;

    OptString m_privacy;
    OptString m_bbs; ///< kept for callers; the panel neither shows nor opens it

private:
    void onPrivacyClicked();
    void onFeedbackClicked();
    void onCloseClicked();
    void onPrivacyOptionsClicked();
    void registerHandler(ghost::Button* button, void (TarnAbout::*handler)());
};

} // namespace Tarn

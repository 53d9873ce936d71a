#pragma once

#include "engine/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "sdk/TarnTypes.h"

namespace Tarn {

/// The consent panel: a title, two lines of explanation, a link to the privacy policy, and
/// the answers (accept: personalised ads and analytics granted; decline: both denied). Sits
/// on the panel's own scene object, which the scene opens when Consent::needsAnswer() and
/// the about panel's "Privacy options" opens again; an answer closes it. The scene wires the
/// widget fields before the panel starts. Main thread only.
class TarnConsent : public ghost::Component {
public:
    /// Fills the labels from the localization tables and registers the button handlers.
    void start() override;

    /// An absent address keeps the stored one.
    void setConsentParam(OptString privacy);
    void open();

    ghost::ComponentRef<ghost::TextLabel> titleText;
    ghost::ComponentRef<ghost::TextLabel> firstLineText;
    ghost::ComponentRef<ghost::TextLabel> secondLineText;
    ghost::ComponentRef<ghost::Button> acceptButton;  ///< caption label on a child
    ghost::ComponentRef<ghost::Button> declineButton; ///< caption label on a child
    ghost::ComponentRef<ghost::Button> privacyButton; ///< caption label on a child

    OptString m_privacy;

private:
    void onAcceptClicked();
    void onDeclineClicked();
    void onPrivacyClicked();
    void registerHandler(ghost::Button* button, void (TarnConsent::*handler)());
};

} // namespace Tarn

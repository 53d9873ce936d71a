/*
 * Fills the about panel's labels, connects its buttons and keeps the addresses and share text it
 * is given. start() does the wiring, while setAboutParam() supplies the data that the click
 * handlers read later. Every widget reference is checked before use, so a scene may leave widgets
 * out.
 */
#include "sdk/TarnAbout.h"

#include <memory>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNLocalization.h"
#include "sdk/TARNManager.h"
#include "sdk/TarnShare.h"

namespace Tarn {

namespace {

// Finds the label among the button's children; a button without one keeps its look and is no
// error.
void setCaption(ghost::Button* button, const std::string& text) {
    if (button == nullptr) return;
    if (auto* label = button->gameObject().getComponentInChildren<ghost::TextLabel>()) label->setText(text);
}

} // namespace

void TarnAbout::start() {
    if (auto* label = appNameText.get()) label->setText(TARNLocalization::getString("appname"));
    if (auto* label = appVersionText.get()) label->setText(engine().app().version());
    setCaption(privacyButton.get(), TARNLocalization::getString("Privacy"));
    setCaption(feedbackButton.get(), TARNLocalization::getString("Feedback"));
    setCaption(privacyOptionsButton.get(), TARNLocalization::getString("PrivacyOptions"));
    registerHandler(privacyButton.get(), &TarnAbout::onPrivacyClicked);
    registerHandler(feedbackButton.get(), &TarnAbout::onFeedbackClicked);
    registerHandler(closeButton.get(), &TarnAbout::onCloseClicked);
    registerHandler(privacyOptionsButton.get(), &TarnAbout::onPrivacyOptionsClicked);
}

void TarnAbout::registerHandler(ghost::Button* button, void (TarnAbout::*handler)()) {
    if (button == nullptr) return;
    // The buttons live on other objects and may outlive the panel.
    std::weak_ptr<ghost::Component> self = weak_from_this();
    // The lock holds the panel alive while the handler runs, and a click after its destruction
    // does nothing. The cast is valid because self was taken from a TarnAbout.
    button->addClickHandler([self, handler] {
        if (auto alive = self.lock()) (static_cast<TarnAbout*>(alive.get())->*handler)();
    });
}

// The subject decides the share button's fate: without one the body is ignored and the button
// hidden, with one both texts go to the TarnShare together, even when the body is absent.
void TarnAbout::setAboutParam(OptString shareSubject, OptString shareBody, OptString privacy, OptString bbs) {
    if (auto* button = shareButton.get()) {
        if (shareSubject) {
            if (auto* share = button->gameObject().getComponent<TarnShare>())
                share->setShareInfo(std::move(shareSubject), std::move(shareBody));
        } else {
            button->gameObject().setActive(false);
        }
    }
    if (privacy) m_privacy = std::move(privacy);
    if (bbs) m_bbs = std::move(bbs);
}

void TarnAbout::onPrivacyClicked() {
    // The address is read at click time, so one set after start() still takes effect; until then a
    // click does nothing.
    if (m_privacy) engine().app().openURL(*m_privacy);
}

void TarnAbout::onFeedbackClicked() {
    TARNManager::mailString(SdkSettings::feedbackEmail(), TARNLocalization::getString("Feedback"),
                            std::nullopt);
}

void TarnAbout::onPrivacyOptionsClicked() {
    if (auto* panel = consentPanel.get()) panel->open();
}

void TarnAbout::onCloseClicked() {
    // Closing only deactivates the object, so the stored addresses and the registered handlers
    // remain.
    gameObject().setActive(false);
}

} // namespace Tarn

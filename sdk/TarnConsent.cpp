/*
 * Shows the consent question and passes the player's choice to Consent::answer(). start() fills
 * the texts and connects the buttons; accept and decline each close the panel and give one answer
 * for both subjects, so a mixed choice cannot be made here. The privacy button opens the policy
 * and leaves the question unanswered.
 */
#include "sdk/TarnConsent.h"

#include <memory>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "sdk/Consent.h"
#include "sdk/TARNLocalization.h"

namespace Tarn {

namespace {

void setCaption(ghost::Button* button, const std::string& text) {
    if (button == nullptr) return;
    // A missing child label is skipped, so the button still works without a caption.
    if (auto* label = button->gameObject().getComponentInChildren<ghost::TextLabel>()) label->setText(text);
}

void setText(ghost::TextLabel* label, const std::string& text) {
    if (label != nullptr) label->setText(text);
}

} // namespace

void TarnConsent::start() {
    setText(titleText.get(), TARNLocalization::getString("ConsentTitle"));
    setText(firstLineText.get(), TARNLocalization::getString("ConsentLine1"));
    setText(secondLineText.get(), TARNLocalization::getString("ConsentLine2"));
    setCaption(acceptButton.get(), TARNLocalization::getString("ConsentAccept"));
    setCaption(declineButton.get(), TARNLocalization::getString("ConsentDecline"));
    setCaption(privacyButton.get(), TARNLocalization::getString("Privacy"));
    registerHandler(acceptButton.get(), &TarnConsent::onAcceptClicked);
    registerHandler(declineButton.get(), &TarnConsent::onDeclineClicked);
    registerHandler(privacyButton.get(), &TarnConsent::onPrivacyClicked);
}

void TarnConsent::registerHandler(ghost::Button* button, void (TarnConsent::*handler)()) {
    if (button == nullptr) return;
    // The buttons live on other objects and may outlive the panel.
    std::weak_ptr<ghost::Component> self = weak_from_this();
    // The weak pointer is locked for each click: the panel stays alive during the handler, and a
    // click that comes after its destruction is dropped.
    button->addClickHandler([self, handler] {
        if (auto alive = self.lock()) (static_cast<TarnConsent*>(alive.get())->*handler)();
    });
}

void TarnConsent::setConsentParam(OptString privacy) {
    if (privacy) m_privacy = std::move(privacy);
}

// Only activates the object; the texts are those start() filled in.
void TarnConsent::open() {
    gameObject().setActive(true);
}

void TarnConsent::onAcceptClicked() {
    // The panel closes before the answer is passed on, so code that reacts to the answer finds it
    // already inactive. Declining keeps the same order.
    gameObject().setActive(false);
    Consent::answer(ConsentAnswer::Granted, ConsentAnswer::Granted);
}

void TarnConsent::onDeclineClicked() {
    gameObject().setActive(false);
    Consent::answer(ConsentAnswer::Denied, ConsentAnswer::Denied);
}

void TarnConsent::onPrivacyClicked() {
    if (m_privacy) engine().app().openURL(*m_privacy);
}

} // namespace Tarn

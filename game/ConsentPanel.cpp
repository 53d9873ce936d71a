/*
 * Builds the consent panel's frame, three labels and three buttons, then gives references to them
 * to a TarnConsent component on the panel itself. The labels and buttons get no text here. Whether
 * the panel starts active is decided last, by Consent::needsAnswer().
 */
#include "game/ConsentPanel.h"

#include "engine/render/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/Looks.h"
#include "game/SurvivingInstance.h"
#include "sdk/Consent.h"
#include "sdk/TarnConsent.h"

namespace ghost::game {

GameObject& buildConsentPanel(Engine& engine, GameObject& canvas, const std::string& privacyUrl) {
    auto& panel = engine.createObject("Consent", &canvas);
    auto& rect = looks::panel(panel, UiLayout::at({0.5f, 0.5f}, {760, 420}), Color::hex(0x26314A, 248), true);
    // Over the about panel, which opens it again.
    rect.layer = 60;
    rect.border = Color::hex(0xFFFFFF, 160);

    auto& title = engine.createObject("Consent Title", &panel);
    auto& titleLabel = looks::label(title, "", UiLayout::at({0.5f, 0.0f}, {700, 64}, {0, 56}), 40.0f);
    auto& first = engine.createObject("Consent Line 1", &panel);
    auto& firstLabel = looks::label(first, "", UiLayout::at({0.5f, 0.0f}, {700, 40}, {0, 130}), 26.0f);
    auto& second = engine.createObject("Consent Line 2", &panel);
    auto& secondLabel = looks::label(second, "", UiLayout::at({0.5f, 0.0f}, {700, 40}, {0, 172}), 26.0f);

    auto& privacy =
        looks::buttonObject(panel, "Consent Privacy", "", UiLayout::at({0.5f, 0.0f}, {320, 52}, {0, 240}));
    // Decline and accept share a row: they are 300 wide and their positions are 340 apart, which
    // leaves a gap of 40.
    auto& decline =
        looks::buttonObject(panel, "Consent Decline", "", UiLayout::at({0.5f, 0.0f}, {300, 68}, {-170, 330}));
    auto& accept =
        looks::buttonObject(panel, "Consent Accept", "", UiLayout::at({0.5f, 0.0f}, {300, 68}, {170, 330}));
    looks::mainAction(accept);

    auto& consent = panel.addComponent<Tarn::TarnConsent>();
    consent.titleText = refOf(titleLabel);
    consent.firstLineText = refOf(firstLabel);
    consent.secondLineText = refOf(secondLabel);
    consent.acceptButton = refOf(*accept.getComponent<Button>());
    consent.declineButton = refOf(*decline.getComponent<Button>());
    consent.privacyButton = refOf(*privacy.getComponent<Button>());
    // An empty address goes in as a default OptString instead of one that holds an empty string.
    consent.setConsentParam(privacyUrl.empty() ? Tarn::OptString() : Tarn::OptString(privacyUrl));
    // Comes after the wiring, so a panel left active already has its labels, buttons and address.
    panel.setActive(Tarn::Consent::needsAnswer());
    return panel;
}

} // namespace ghost::game

/*
 * Builds the about and consent panels from scene objects in code, clicks their buttons and checks
 * what comes of it. Panel wires a TarnAbout to its buttons and labels; ConsentPanel wires a
 * TarnConsent and adds an options button to the same about panel to open it. Outcomes are read
 * where they arrive: in the calls recorded by the world's bridge, the addresses gathered by
 * OpenedUrls, the log, the label texts and the consent state. The tests create the FlowWorld
 * first, then the panels, then step a frame before reading texts or clicking.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "sdk/Consent.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNLocalization.h"
#include "sdk/TarnAbout.h"
#include "sdk/TarnConsent.h"
#include "sdk/TarnShare.h"
#include "tests/sdk/FlowSupport.h"

namespace {

using flowtest::FlowWorld;

/// An about panel wired as a scene would wire it: buttons with caption labels on children.
struct Panel {
    // Sets the references straight after adding the component. The tests step a frame only once
    // this has returned, so the component's first frame finds its fields filled.
    explicit Panel(ghost::Engine& engine) {
        root = &engine.createObject("about");
        // The caption label is created without text, so whatever a test reads there was put in by
        // the panel.
        auto button = [&](const char* objectName, bool caption) {
            auto& object = engine.createObject(objectName, root);
            auto& b = object.addComponent<ghost::Button>();
            if (caption)
                engine.createObject(std::string(objectName) + " caption", &object)
                    .addComponent<ghost::TextLabel>();
            return &b;
        };
        share = button("share", false);
        // Sits on the button's own object, so it goes inactive together with the button when
        // sharing is hidden.
        share->gameObject().addComponent<Tarn::TarnShare>();
        privacy = button("privacy", true);
        feedback = button("feedback", true);
        close = button("close", false);
        name = &engine.createObject("name", root).addComponent<ghost::TextLabel>();
        version = &engine.createObject("version", root).addComponent<ghost::TextLabel>();

        about = &root->addComponent<Tarn::TarnAbout>();
        about->shareButton = share->gameObject().getComponentRef<ghost::Button>();
        about->privacyButton = privacy->gameObject().getComponentRef<ghost::Button>();
        about->feedbackButton = feedback->gameObject().getComponentRef<ghost::Button>();
        about->closeButton = close->gameObject().getComponentRef<ghost::Button>();
        about->appNameText = name->gameObject().getComponentRef<ghost::TextLabel>();
        about->appVersionText = version->gameObject().getComponentRef<ghost::TextLabel>();
    }
    // Needs a button that was built with a caption; in Panel those are privacy and feedback, while
    // share and close have no label to find.
    static std::string caption(ghost::Button* b) {
        return b->gameObject().getComponentInChildren<ghost::TextLabel>()->text();
    }

    // These point at objects created through the engine. Panel releases none of them and must not
    // be used once its world is gone.
    ghost::GameObject* root;
    ghost::Button* share;
    ghost::Button* privacy;
    ghost::Button* feedback;
    ghost::Button* close;
    ghost::TextLabel* name;
    ghost::TextLabel* version;
    Tarn::TarnAbout* about;
};

// Receives opened addresses in place of the platform. The callback is a plain function, so the
// object travels as the untyped self pointer and has to be alive whenever a click may open an
// address.
struct OpenedUrls {
    static bool open(const std::string& url, void* self) {
        static_cast<OpenedUrls*>(self)->urls.push_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

TEST(AboutPanel, ShowsTheLocalizedLabelsInEitherLanguage) {
    std::vector<std::string> captions;
    for (auto language : {ghost::SystemLanguage::English, ghost::SystemLanguage::ChineseSimplified}) {
        // The language is given at construction, so each one needs a world of its own.
        FlowWorld world(std::nullopt, std::nullopt, language);
        Panel panel(world.engine());
        world.headless().step();

        EXPECT_EQ(panel.name->text(), Tarn::TARNLocalization::getString("appname"));
        EXPECT_EQ(panel.version->text(), world.engine().app().version());
        EXPECT_EQ(Panel::caption(panel.privacy), Tarn::TARNLocalization::getString("Privacy"));
        EXPECT_EQ(Panel::caption(panel.feedback), Tarn::TARNLocalization::getString("Feedback"));
        // The checks above compare with getString itself and would also hold if both sides fell
        // back in the same way; this one rules out an unknown id.
        EXPECT_FALSE(world.headless().log().contains("can not find this id"));
        // The texts are copied out here because the world ends with this pass of the loop.
        captions.push_back(panel.name->text() + "|" + Panel::caption(panel.privacy) + "|" +
                           Panel::caption(panel.feedback));
    }
    EXPECT_NE(captions[0], captions[1]) << "the Chinese panel shows other texts";
}

TEST(AboutPanel, ButtonsShareMailOpenThePolicyAndClose) {
    FlowWorld world(std::nullopt);
    OpenedUrls opened;
    world.engine().app().setUrlOpener(&OpenedUrls::open, &opened);
    // Supplies the recipient expected in the mail call below.
    Tarn::SdkSettings::setOverrides(std::nullopt, "help@studio.example");
    Panel panel(world.engine());
    world.headless().step();

    EXPECT_TRUE(panel.share->click());
    EXPECT_TRUE(panel.privacy->click());
    // click() was true although nothing was opened: its result tells that the button took the
    // click, not that the action had an effect.
    EXPECT_TRUE(opened.urls.empty()) << "no policy address yet";
    EXPECT_TRUE(panel.feedback->click());

    // Three clicks give two bridge calls, from share and feedback, as the privacy button does not
    // go through the bridge. The check is fatal because both calls are indexed next.
    ASSERT_EQ(world.bridge->calls.size(), 2u);
    EXPECT_EQ(world.bridge->calls[0].method, "shareString");
    // Before setAboutParam the call still goes out, with its three parts recorded as null.
    EXPECT_EQ(world.bridge->calls[0].texts(), (std::vector<std::string>{"<null>", "<null>", "<null>"}));
    EXPECT_EQ(world.bridge->calls[1].method, "mailString");
    // The second place holds the recipient and the third the localized subject; the first and last
    // stay null.
    EXPECT_EQ(world.bridge->calls[1].texts(),
              (std::vector<std::string>{"<null>", "help@studio.example",
                                        Tarn::TARNLocalization::getString("Feedback"), "<null>"}));
    EXPECT_TRUE(world.headless().log().contains("TARNMSG TARNManager adver mailString subject "));
    EXPECT_FALSE(world.headless().log().contains("help@studio.example")) << "the address is not logged";

    // The panel has already run and been clicked, so the buttons must use the values current at
    // the click and not those from when they were wired.
    panel.about->setAboutParam("Play Ghost", "It is fun", "https://studio.example/privacy",
                               "https://bbs.example");
    EXPECT_TRUE(panel.share->click());
    // Subject and text fill the second and third places, and the first stays null as before.
    EXPECT_EQ(world.bridge->calls.back().texts(),
              (std::vector<std::string>{"<null>", "Play Ghost", "It is fun"}));
    EXPECT_TRUE(panel.privacy->click());
    EXPECT_EQ(opened.urls, std::vector<std::string>{"https://studio.example/privacy"});
    EXPECT_EQ(panel.about->m_bbs, "https://bbs.example");

    EXPECT_TRUE(panel.close->click());
    // Closing deactivates the panel's root object and does not destroy it, so it can still be
    // queried.
    EXPECT_FALSE(panel.root->activeSelf());
}

TEST(AboutPanel, WithoutASubjectTheShareButtonHidesButThePolicyIsKept) {
    FlowWorld world(std::nullopt);
    Panel panel(world.engine());
    world.headless().step();
    // Starts with a subject and an address, so the next call has to take the subject away and
    // replace the address.
    panel.about->setAboutParam("s", std::nullopt, "https://first.example", std::nullopt);

    panel.about->setAboutParam(std::nullopt, std::nullopt, "https://studio.example/privacy", std::nullopt);

    EXPECT_FALSE(panel.share->gameObject().activeSelf());
    // A button on an inactive object refuses the click, which later tests can use to tell an open
    // panel from a closed one.
    EXPECT_FALSE(panel.share->click());
    EXPECT_EQ(panel.about->m_privacy, "https://studio.example/privacy");
    // Null means different things per argument: a null subject hides sharing, while a null privacy
    // address leaves the earlier one in place.
    panel.about->setAboutParam(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(panel.about->m_privacy, "https://studio.example/privacy");
}

/// A consent panel wired as the menu wires it, opened from the about panel's privacy options.
struct ConsentPanel {
    ConsentPanel(ghost::Engine& engine, Panel& about) {
        root = &engine.createObject("consent");
        // The panel starts closed, so a test that finds it active knows the options button opened
        // it.
        root->setActive(false);
        auto button = [&](const char* objectName) {
            auto& object = engine.createObject(objectName, root);
            auto& b = object.addComponent<ghost::Button>();
            engine.createObject(std::string(objectName) + " caption", &object)
                .addComponent<ghost::TextLabel>();
            return &b;
        };
        accept = button("accept");
        decline = button("decline");
        privacy = button("privacy");
        // Goes from the new label back through its object to get a component reference, the form
        // the panel's fields take.
        auto label = [&](const char* objectName) {
            return engine.createObject(objectName, root)
                .addComponent<ghost::TextLabel>()
                .gameObject()
                .getComponentRef<ghost::TextLabel>();
        };
        consent = &root->addComponent<Tarn::TarnConsent>();
        consent->acceptButton = accept->gameObject().getComponentRef<ghost::Button>();
        consent->declineButton = decline->gameObject().getComponentRef<ghost::Button>();
        consent->privacyButton = privacy->gameObject().getComponentRef<ghost::Button>();
        consent->titleText = label("title");
        consent->firstLineText = label("first line");
        consent->secondLineText = label("second line");

        // Child of the about panel's root and not of the consent panel, so it can be clicked while
        // the consent panel is closed.
        auto& options = engine.createObject("privacy options", about.root);
        optionsButton = &options.addComponent<ghost::Button>();
        engine.createObject("privacy options caption", &options).addComponent<ghost::TextLabel>();
        about.about->privacyOptionsButton = options.getComponentRef<ghost::Button>();
        // This link is how the about panel knows which consent panel to open.
        about.about->consentPanel = root->getComponentRef<Tarn::TarnConsent>();
    }

    ghost::GameObject* root;
    ghost::Button* accept;
    ghost::Button* decline;
    ghost::Button* privacy;
    ghost::Button* optionsButton;
    Tarn::TarnConsent* consent;
};

TEST(AboutPanel, PrivacyOptionsOpenTheConsentPanelInEitherLanguageAndItsAnswerIsKept) {
    std::vector<std::string> titles;
    for (auto language : {ghost::SystemLanguage::English, ghost::SystemLanguage::ChineseSimplified}) {
        FlowWorld world(std::nullopt, std::nullopt, language);
        OpenedUrls opened;
        world.engine().app().setUrlOpener(&OpenedUrls::open, &opened);
        Panel about(world.engine());
        ConsentPanel panel(world.engine(), about);
        // Set while the panel is inactive and before any frame has run; the address has to last
        // until the privacy click below.
        panel.consent->setConsentParam("https://studio.example/privacy");
        world.headless().step();
        EXPECT_EQ(Panel::caption(panel.optionsButton), Tarn::TARNLocalization::getString("PrivacyOptions"));

        EXPECT_TRUE(panel.optionsButton->click());
        // Gives the opened panel a frame before its captions are read.
        world.headless().step();
        ASSERT_TRUE(panel.root->activeSelf());
        EXPECT_EQ(Panel::caption(panel.accept), Tarn::TARNLocalization::getString("ConsentAccept"));
        EXPECT_EQ(Panel::caption(panel.decline), Tarn::TARNLocalization::getString("ConsentDecline"));
        EXPECT_EQ(Panel::caption(panel.privacy), Tarn::TARNLocalization::getString("Privacy"));
        EXPECT_FALSE(panel.consent->titleText->text().empty());
        EXPECT_FALSE(panel.consent->secondLineText->text().empty());
        EXPECT_FALSE(world.headless().log().contains("can not find this id"));
        titles.push_back(panel.consent->titleText->text());

        EXPECT_TRUE(panel.privacy->click());
        EXPECT_EQ(opened.urls, std::vector<std::string>{"https://studio.example/privacy"});
        // This click succeeding also shows that reading the policy left the panel open, as a
        // button on a closed panel would return false.
        EXPECT_TRUE(panel.decline->click());
        EXPECT_FALSE(panel.root->activeSelf());
        // One answer sets both fields, so advertising and analytics cannot differ after a click
        // here.
        EXPECT_EQ(Tarn::Consent::state().personalisedAds, Tarn::ConsentAnswer::Denied);
        EXPECT_EQ(Tarn::Consent::state().analytics, Tarn::ConsentAnswer::Denied);

        // An answer is not final: the panel opens again, and accepting turns both fields from
        // Denied to Granted.
        EXPECT_TRUE(panel.optionsButton->click());
        world.headless().step();
        EXPECT_TRUE(panel.accept->click());
        EXPECT_EQ(Tarn::Consent::state().personalisedAds, Tarn::ConsentAnswer::Granted);
        EXPECT_EQ(Tarn::Consent::state().analytics, Tarn::ConsentAnswer::Granted);
    }
    EXPECT_NE(titles[0], titles[1]) << "the Chinese panel shows other texts";
}

} // namespace

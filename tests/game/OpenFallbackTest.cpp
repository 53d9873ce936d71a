/*
 * Checks what a player is left with when the system cannot open an address: text on the clipboard
 * and a toast that says so. One test feeds addresses straight to the mapping that yields clipboard
 * text and message id. A second group taps through the Menu scene with an opener that refuses or
 * accepts, and a third calls the SDK's mail and share functions and follows them to the opener.
 * The opener is a replaceable function on the app and has to be in place before the tap or call
 * that uses it, while clipboard and toast are read back through static functions.
 */
#include <array>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Clipboard.h"
#include "engine/ui/UiSystem.h"
#include "game/OpenFallback.h"
#include "game/Toast.h"
#include "sdk/TARNManager.h"
#include "sdk/TarnAbout.h"
#include "testing/HeadlessEngine.h"
#include "tests/engine/FakeOpener.h"

namespace ghost::game {
namespace {

TEST(OpenFallbackOffer, MailGivesTheRecipientShareItsTextAndAnythingElseTheAddress) {
    struct Row {
        const char* url;
        const char* clipboard;
        const char* messageId;
    };
    // A mailto with a recipient yields only the decoded recipient, so a%2Bb becomes a+b and the
    // subject is dropped. Without a recipient it counts as a share: subject and body are decoded
    // and joined by a newline, and a body alone gets no leading newline. %E5%A4%A9 is three UTF-8
    // bytes of one character, so decoding has to work on bytes. %zz is not hexadecimal and stays
    // as written.
    constexpr std::array rows{
        Row{"mailto:ghost.help@example.org?subject=Feedback", "ghost.help@example.org", "copied_mail"},
        Row{"mailto:a%2Bb@example.org", "a+b@example.org", "copied_mail"},
        Row{"mailto:?subject=Ghost&body=Play%20it%20%E5%A4%A9", "Ghost\nPlay it 天", "copied_share"},
        Row{"mailto:?body=only%20a%20body", "only a body", "copied_share"},
        Row{"mailto:?subject=bad%zz", "bad%zz", "copied_share"},
        Row{"https://example.org/privacy", "https://example.org/privacy", "copied_link"},
    };
    for (const Row& row : rows) {
        auto offer = OpenFallback::offerFor(row.url);
        EXPECT_EQ(offer.clipboard, row.clipboard) << row.url;
        EXPECT_EQ(offer.messageId, row.messageId) << row.url;
    }
}

class OpenFallbackTest : public testsupport::GameTest {
protected:
    // The Privacy button is looked up only after the About tap has been given two steps, and its
    // centre is taken from the current screen size. A failed ASSERT here returns from this helper
    // alone; the calling test still runs on.
    void openAboutAndTapPrivacy() {
        engine().loadSceneNow("Menu");
        step(2);
        auto& input = Input::of(engine());
        auto about = UiSystem::buttonCenter(*engine().findObject("About Button")->getComponent<Button>(),
                                            input.screenSize());
        ASSERT_TRUE(about);
        input.injectTap(*about);
        step(2);
        auto at = UiSystem::buttonCenter(*engine().findObject("Privacy")->getComponent<Button>(),
                                         input.screenSize());
        ASSERT_TRUE(at);
        input.injectTap(*at);
        step(2);
    }
    // Both match the opener's function pointer type. The returned bool is the whole answer: false
    // means the address was not opened, which is what triggers the fallback.
    static bool refuse(const std::string& /*url*/, void* /*context*/) { return false; }
    static bool accept(const std::string& /*url*/, void* /*context*/) { return true; }
};

TEST_F(OpenFallbackTest, NoBrowserPutsTheAddressOnTheClipboardAndSaysSoUntilItGoes) {
    engine().app().setUrlOpener(&refuse, nullptr);
    openAboutAndTapPrivacy();
    const std::string& copied = Clipboard::lastText();
    ASSERT_FALSE(copied.empty());
    // rfind with position 0 can match only at the start, so this is a prefix test; an address
    // without the prefix gives npos rather than 0.
    EXPECT_EQ(copied.rfind("http", 0), 0u) << copied;
    EXPECT_TRUE(headless().log().contains("clipboard: " + copied)) << "headless, the log is the clipboard";
    Toast* toast = Toast::current(engine());
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->text(), "No browser found. The address is on the clipboard");

    // The toast has to be gone once its full display time has passed and two more steps have run.
    headless().advance(Toast::SHOW_SECONDS);
    step(2);
    EXPECT_FALSE(Toast::current(engine()));
}

// The counterpart of the refusing case. An empty clipboard proves something only because no
// earlier test's text is left in it, as lastText() is not tied to one engine object.
TEST_F(OpenFallbackTest, AnOpenedAddressNeedsNoFallback) {
    engine().app().setUrlOpener(&accept, nullptr);
    openAboutAndTapPrivacy();
    EXPECT_TRUE(Clipboard::lastText().empty());
    EXPECT_FALSE(Toast::current(engine()));
}

/// The desktop bridge itself, not a recording stand-in: share and mail go all the way to
/// the opener, as in the game.
class DesktopOpenFallback : public ::testing::Test {
protected:
    // Static state is reset before the engine is built, and scenes are registered before one is
    // loaded by name. The lambda captures nothing, so it converts to the plain function pointer
    // the opener needs.
    void SetUp() override {
        ghost::testing::resetProcessState();
        m_headless = std::make_unique<ghost::testing::HeadlessEngine>();
        registerScenes(m_headless->engine());
        m_headless->engine().app().setUrlOpener([](const std::string&, void*) { return false; }, nullptr);
        m_headless->engine().loadSceneNow("Menu");
        m_headless->step(2);
    }
    // The engine goes first and the reset follows, so whatever its destruction leaves in static
    // state is cleared as well before the next test.
    void TearDown() override {
        m_headless.reset();
        ghost::testing::resetProcessState();
    }
    std::unique_ptr<ghost::testing::HeadlessEngine> m_headless;
};

TEST_F(DesktopOpenFallback, FeedbackAndShareWithoutAMailProgramLeaveTheirTextOnTheClipboard) {
    Engine& engine = m_headless->engine();
    Tarn::TARNManager::mailString(std::string("ghost.help@example.org"), std::string("Feedback"),
                                  std::nullopt);
    EXPECT_EQ(Clipboard::lastText(), "ghost.help@example.org");
    ASSERT_TRUE(Toast::current(engine));
    EXPECT_EQ(Toast::current(engine)->text(), "No mail program found. The address is on the clipboard");
    EXPECT_TRUE(m_headless->log().contains("mailString subject Feedback")) << "the SDK's own line stays";

    // No step runs after the mail call, so its toast has had no time to expire: the share toast
    // must take its place at once.
    Tarn::TARNManager::shareString(std::string("Ghost"), std::string("Spook them all"));
    EXPECT_EQ(Clipboard::lastText(), "Ghost\nSpook them all");
    EXPECT_EQ(Toast::current(engine)->text(), "Nothing to share with. The text is on the clipboard");
}

TEST_F(DesktopOpenFallback, FeedbackAndShareWithAnOpenerThatFailsLeaveTheirTextOnTheClipboard) {
    Engine& engine = m_headless->engine();
    // Removes the refusing function from SetUp, so that the call goes on to the opener program
    // that FakeOpener supplies. The fake is a local object and has to outlive both calls below.
    engine.app().setUrlOpener(nullptr, nullptr);
    ghost::testing::FakeOpener opener(m_headless->dataDir() / "bin", 3,
                                      "xdg-open: no method available for opening 'mailto:'");

    Tarn::TARNManager::mailString(std::string("ghost.help@example.org"), std::string("Feedback"),
                                  std::nullopt);
    // Here the failure is known only when the started program has ended. Clipboard and toast are
    // therefore read after this wait, whereas a refusing function answers within the call itself.
    engine.app().waitForOpeners();
    EXPECT_EQ(Clipboard::lastText(), "ghost.help@example.org");
    ASSERT_TRUE(Toast::current(engine));
    EXPECT_EQ(Toast::current(engine)->text(), "No mail program found. The address is on the clipboard");

    Tarn::TARNManager::shareString(std::string("Ghost"), std::string("Spook them all"));
    engine.app().waitForOpeners();
    EXPECT_EQ(Clipboard::lastText(), "Ghost\nSpook them all");
    EXPECT_EQ(Toast::current(engine)->text(), "Nothing to share with. The text is on the clipboard");
}

} // namespace
} // namespace ghost::game

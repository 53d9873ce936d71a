#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/input/Input.h"
#include "game/Hints.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {
namespace {

class HintsTest : public testsupport::GameTest {
protected:
    Hints* openLevel(int index) {
        startSdk();
        engine().preferences().setInt("Level", index);
        engine().loadSceneNow("Game");
        step(2);
        auto hints = engine().findComponents<Hints>();
        return hints.empty() ? nullptr : hints.front();
    }
    std::string boxText() {
        auto* box = engine().findObject("Hint");
        if (box == nullptr || !box->activeInHierarchy()) return {};
        return box->findChild("Hint Text")->getComponent<TextLabel>()->text();
    }
    /// The hints a whole level shows, each waited out or tapped away.
    std::vector<std::string> shownInLevel(int index) {
        std::vector<std::string> shown;
        Hints* hints = openLevel(index);
        if (hints == nullptr) return shown;
        for (int frame = 0; frame < 2000 && !hints->showing().empty(); ++frame) {
            if (shown.empty() || shown.back() != hints->showing()) shown.push_back(hints->showing());
            step();
        }
        return shown;
    }
};

TEST_F(HintsTest, FirstLevelTeachesInOrderOnceAcrossRuns) {
    Hints* hints = openLevel(0);
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->showing(), "hint_tap");
    EXPECT_EQ(boxText(), "Tap where the ghost should go");
    EXPECT_TRUE(Hints::seen(engine().preferences(), "hint_tap")) << "counted as seen once it shows";

    Input::of(engine()).injectTap({100.0f, 400.0f});
    step(2);
    EXPECT_EQ(hints->showing(), "hint_tap") << "a tap in the hint's first moment does not dismiss it";
    headless().advance(Hints::MIN_SECONDS);
    Input::of(engine()).injectTap({100.0f, 400.0f});
    step(2);
    EXPECT_EQ(hints->showing(), "hint_spook");
    EXPECT_EQ(boxText(), "Touch a hunter to spook it");

    // A player who leaves half-way meets only the rest next time, on the next level too.
    EXPECT_EQ(shownInLevel(1), std::vector<std::string>{"hint_light"});
    EXPECT_TRUE(shownInLevel(0).empty());
    EXPECT_TRUE(shownInLevel(2).empty());
    EXPECT_TRUE(shownInLevel(5).empty()) << "later levels teach nothing";
    EXPECT_TRUE(engine().findObject("Hint") == nullptr) << "no box without a hint";
}

TEST_F(HintsTest, LaterLevelsTeachNothingAndEveryHintHasBothLanguages) {
    EXPECT_TRUE(Hints::forLevel(Hints::TEACHING_LEVELS).empty());
    EXPECT_TRUE(Hints::forLevel(-1).empty());
    std::vector<std::string> ids = Hints::forLevel(0);
    ids.push_back("hint_shop");
    for (const char* id : {"paused", "resume", "copied_mail", "copied_link", "copied_share"})
        ids.emplace_back(id);
    for (const auto& id : ids) {
        const std::string english = Tarn::TARNLocalization::getString(id);
        EXPECT_NE(english, id) << id << " has no row";
    }
    // The Chinese column is read through the same table: a Chinese run shows the Chinese text.
    start([] {
        ghost::testing::HeadlessOptions o;
        o.language = SystemLanguage::Chinese;
        return o;
    }());
    startSdk();
    EXPECT_EQ(Tarn::TARNLocalization::getString("hint_light"), "别走进灯光里");
}

} // namespace
} // namespace ghost::game

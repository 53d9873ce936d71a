/*
 * Checks the scripted Unity Ads network. Raised notices are queued and delivered by the next
 * headless().step(), so the tests drive the frames themselves and need neither waiting nor locks.
 * Listeners form a list here, while banner callbacks come from the options given to load and show.
 * Readiness is kept per unit: a delivered ready notice or script::setReady() sets it, and show()
 * uses it up.
 */
#include <gtest/gtest.h>

#include "networks/unityads/Advertisement.h"
#include "networks/unityads/UnityAdsScript.h"
#include "tests/networks/NetworkFixture.h"

namespace ghost::unityads {
namespace {

using networks::testsupport::ScriptedNetworkTest;
using networks::testsupport::Seen;
using networks::testsupport::SeenLog;

// Logs a tag and the unit id. An error carries no unit, so its message takes that place, and a
// finish adds the result, as in "video Failed".
struct Recording : IUnityAdsListener {
    explicit Recording(SeenLog& l) : log(l) {}
    SeenLog& log;
    void onUnityAdsReady(const std::string& u) override { log.add("ready", u); }
    void onUnityAdsDidError(const std::string& m) override { log.add("error", m); }
    void onUnityAdsDidStart(const std::string& u) override { log.add("start", u); }
    void onUnityAdsDidFinish(const std::string& u, ShowResult r) override {
        log.add("finish", u + " " + toString(r));
    }
};

class UnityAdsScriptTest : public ScriptedNetworkTest {};

// Both listeners must hear the same six notices in the order raised, and all of them within one
// frame.
TEST_F(UnityAdsScriptTest, NoticesReachEveryListenerInTheNextFrameOnTheMainThread) {
    SeenLog first, second;
    Recording a(first), b(second);
    Advertisement::addListener(&a);
    Advertisement::addListener(&b);
    // If this second registration counted, the first log would hold twelve entries instead of six.
    Advertisement::addListener(&a); // once only

    script::raiseReady("video");
    script::raiseError("Network error");
    script::raiseStart("video");
    script::raiseFinish("video", ShowResult::Failed);
    script::raiseFinish("video", ShowResult::Skipped);
    script::raiseFinish("video", ShowResult::Finished);
    EXPECT_EQ(first.size(), 0u) << "nothing is delivered from inside the raising call";

    headless().step();
    const std::vector<Seen> expected = {
        {"ready", "video", false},          {"error", "Network error", false},
        {"start", "video", false},          {"finish", "video Failed", false},
        {"finish", "video Skipped", false}, {"finish", "video Finished", false}};
    EXPECT_EQ(first.all(), expected);
    EXPECT_EQ(second.all(), expected);
    // Still true although start and finish notices for the same unit followed; those do not use
    // readiness up.
    EXPECT_TRUE(Advertisement::isReady("video")) << "a delivered ready notice makes its unit ready";
}

TEST_F(UnityAdsScriptTest, ALaterListenerHearsNoEarlierNoticeAndARemovedOneNoLaterOne) {
    SeenLog early, late;
    Recording a(early), b(late);
    Advertisement::addListener(&a);
    script::raiseReady("video");
    headless().step();
    Advertisement::addListener(&b);
    // An extra frame, so that a notice wrongly kept for the newcomer would have the chance to
    // arrive before its log is checked.
    headless().step();
    EXPECT_EQ(late.size(), 0u);

    // From here on only b is registered, so the next notice must leave the first log at its single
    // entry.
    Advertisement::removeListener(&a);
    script::raiseReady("rewardedVideo");
    headless().step();
    EXPECT_EQ(early.all(), (std::vector<Seen>{{"ready", "video", false}}));
    EXPECT_EQ(late.all(), (std::vector<Seen>{{"ready", "rewardedVideo", false}}));
}

// No listener is registered: the callbacks passed in the options do the logging. Five notices are
// raised but four entries expected, since the click has no callback to go to.
TEST_F(UnityAdsScriptTest, BannerCallbacksComeFromTheLastLoadAndShowOptions) {
    SeenLog log;
    Advertisement::Banner::setPosition(BannerPosition::TopCenter);
    Advertisement::Banner::load(
        "banner",
        BannerLoadOptions{[&] { log.add("loaded"); }, [&](const std::string& m) { log.add("error", m); }});
    Advertisement::Banner::show("banner",
                                BannerOptions{[&] { log.add("shown"); }, [&] { log.add("hidden"); }, {}, {}});
    script::bannerLoaded();
    script::bannerLoadFailed("No fill");
    script::bannerShown();
    script::bannerHidden();
    script::bannerClicked(); // no click callback was given
    headless().step();
    EXPECT_EQ(log.all(), (std::vector<Seen>{{"loaded", "", false},
                                            {"error", "No fill", false},
                                            {"shown", "", false},
                                            {"hidden", "", false}}));
}

TEST_F(UnityAdsScriptTest, RecordsEveryCallAndShowUsesReadinessUp) {
    Advertisement::initialize("1234567", true);
    script::setReady("video", true);
    EXPECT_TRUE(Advertisement::isReady("video"));
    Advertisement::show("video");
    // The first query left readiness alone and show() cleared it. Both queries appear in the
    // recorded calls.
    EXPECT_FALSE(Advertisement::isReady("video"));
    Advertisement::Banner::setPosition(BannerPosition::TopCenter);
    Advertisement::Banner::load("banner", {});
    Advertisement::Banner::show("banner", {});
    // The flag is recorded as a word: true reads "destroy".
    Advertisement::Banner::hide(true);

    std::vector<std::string> texts;
    for (const auto& call : script().calls("unityads"))
        texts.push_back(call.toString());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "unityads.initialize(1234567, true)", "unityads.isReady(video)",
                         "unityads.show(video)", "unityads.isReady(video)",
                         "unityads.bannerSetPosition(TopCenter)", "unityads.bannerLoad(banner)",
                         "unityads.bannerShow(banner)", "unityads.bannerHide(destroy)"}));

    // The script makes nothing happen by itself.
    SeenLog log;
    Recording listener(log);
    Advertisement::addListener(&listener);
    // Lets time pass after initialize, load and show: notices come from the raise functions, never
    // as a consequence of the calls.
    headless().advance(5.0);
    EXPECT_EQ(log.size(), 0u);
}

} // namespace
} // namespace ghost::unityads

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/AutoPlayer.h"
#include "game/Scenes.h"
#include "networks/common/Driver.h"
#include "sdk/bridge/EventStore.h"
#include "testing/HeadlessEngine.h"

namespace ghost::networks {
namespace {

struct RunRecord {
    std::vector<std::string> events; ///< every line of the event store, oldest first
    std::vector<std::string> outcomes;
};

// The packaged sandbox settings (fixed seeds) behind real client threads, the bot at a fixed
// seed, the engine at its fixed frame step: nothing in such a run may depend on how the
// clients' threads are scheduled.
RunRecord playSeededRun(int levels) {
    ghost::testing::resetProcessState();
    RunRecord record;
    {
        ghost::testing::HeadlessEngine headless;
        useSandbox();
        game::registerScenes(headless.engine());
        headless.engine().loadSceneNow(game::firstScene());
        game::AutoPlayer bot(headless.engine(), 3);
        for (const auto& outcome : bot.play(levels, [&] { headless.step(); }))
            record.outcomes.push_back(game::describe(outcome));
        headless.step();
        shutdownClients();
        const auto file = headless.engine().app().persistentDataPath() / Tarn::bridge::EventStore::FILE_NAME;
        Tarn::bridge::EventStore store(file);
        for (const auto& event : store.newest(100'000))
            record.events.push_back(Tarn::bridge::EventStore::formatLine(event));
    }
    ghost::testing::resetProcessState();
    return record;
}

TEST(RepeatableRunTest, ASeededHeadlessRunRecordsTheSameEventsEveryTime) {
    const RunRecord first = playSeededRun(3);
    const RunRecord second = playSeededRun(3);
    ASSERT_EQ(first.outcomes.size(), 3u);
    EXPECT_EQ(first.outcomes, second.outcomes);
    ASSERT_FALSE(first.events.empty());
    EXPECT_EQ(first.events, second.events);

    bool adEvents = false;
    for (const auto& line : first.events)
        adEvents = adEvents || line.find("Admob") != std::string::npos;
    EXPECT_TRUE(adEvents) << "the run must go through the networks' threads";
}

} // namespace
} // namespace ghost::networks

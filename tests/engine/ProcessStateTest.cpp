/*
 * Checks the process-wide reset. Hooks registered by name are run by resetAll, and a
 * HeadlessEngine that is alive during a reset must stay the current engine and go on capturing log
 * lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "testing/HeadlessEngine.h"

namespace {

TEST(ProcessState, HooksRunNewestFirstAndReplaceByName) {
    std::vector<std::string> order;
    ghost::ProcessState::addResetHook("test.a", [&] { order.push_back("a"); });
    ghost::ProcessState::addResetHook("test.b", [&] { order.push_back("b"); });
    ghost::ProcessState::addResetHook("test.a", [&] { order.push_back("a2"); });
    ghost::ProcessState::resetAll();
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a2"}));
    // Empty hooks take over both names, because the earlier lambdas refer to the local order
    // vector and a later reset would call them after it is gone.
    ghost::ProcessState::addResetHook("test.a", [] {});
    ghost::ProcessState::addResetHook("test.b", [] {});
}

TEST(ProcessState, ResetKeepsTheLiveHeadlessEngineCapturing) {
    ghost::testing::HeadlessEngine h;
    ghost::Log::error("before");
    ghost::testing::resetProcessState();
    ghost::Log::error("after");
    EXPECT_TRUE(h.log().contains("before"));
    EXPECT_TRUE(h.log().contains("after"));
    EXPECT_EQ(&ghost::Engine::current(), &h.engine());
}

} // namespace

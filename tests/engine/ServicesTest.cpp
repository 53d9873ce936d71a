/*
 * Exercises small engine services: logging, the bridge, dates and clocks, process reset, random
 * numbers and transform parenting. Tests that need an engine put a HeadlessEngine on the stack,
 * and its log captures what is written through the static ghost::Log, so failures are checked by
 * counting messages. Log sinks and reset hooks are shared by the whole process, so a test that
 * adds one removes it or replaces it with an empty one before its locals go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/Bridge.h"
#include "engine/DateTime.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "testing/HeadlessEngine.h"

namespace {

using ghost::DateTime;

TEST(Log, FileLinesStayWholeUnderManyThreads) {
    ghost::testing::HeadlessEngine h;
    const auto file = h.dataDir() / "logs" / "ghost.log";
    std::filesystem::create_directories(file.parent_path());
    auto sink = std::make_shared<ghost::FileSink>(file);
    ASSERT_TRUE(sink->isOpen());
    ghost::Log::addSink(sink);
    constexpr int THREADS = 4, LINES = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t] {
            // Each thread repeats its own letter, so a line mixed from two threads shows up as a
            // wrong length or a second letter.
            const std::string payload(300, static_cast<char>('a' + t));
            for (int i = 0; i < LINES; ++i)
                ghost::Log::write(i % 2 ? ghost::Severity::Warning : ghost::Severity::Error, payload);
        });
    }
    for (auto& t : threads)
        t.join();
    // The threads are joined first, so no write is under way when the sink is removed. The local
    // pointer still keeps the FileSink alive, so the read below can't rely on its destructor to
    // put the last lines into the file.
    ghost::Log::removeSink(sink);
    std::ifstream in(file);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        const bool warning = line.rfind("[warning] ", 0) == 0;
        const bool error = line.rfind("[error] ", 0) == 0;
        ASSERT_TRUE(warning || error) << line.substr(0, 40);
        // Cuts off the prefix just matched: "[warning] " has 10 characters and "[error] " has 8.
        const std::string body = line.substr(warning ? 10 : 8);
        ASSERT_EQ(body.size(), 300u);
        ASSERT_EQ(body.find_first_not_of(body[0]), std::string::npos);
    }
    EXPECT_EQ(count, THREADS * LINES);
    // The engine's own capture must hold the same 4 * 200 = 800 entries, so a line logged by
    // anything else during the test would fail this.
    EXPECT_EQ(h.log().entries().size(), static_cast<size_t>(THREADS * LINES));
}

TEST(Log, SeverityNames) {
    EXPECT_EQ(ghost::severityName(ghost::Severity::Message), "info");
    EXPECT_EQ(ghost::severityName(ghost::Severity::Warning), "warning");
    EXPECT_EQ(ghost::severityName(ghost::Severity::Error), "error");
}

TEST(Bridge, RegisteredClassGetsTheCallAndAnUnknownOneIsOneErrorLine) {
    ghost::testing::HeadlessEngine h;
    struct Recorder : ghost::BridgeClass {
        std::string method;
        ghost::BridgeArgs args;
        // Stores copies, because neither the string_view nor the argument list has to outlive the
        // call.
        void callStatic(std::string_view m, const ghost::BridgeArgs& a) override {
            method = m;
            args = a;
        }
    };
    auto recorder = std::make_shared<Recorder>();
    h.engine().bridge().registerClass("com.example.Bridge", recorder);
    ghost::BridgeHandle("com.example.Bridge")
        .callStatic("send", {std::string("x"), int32_t{3}, std::monostate{}});
    EXPECT_EQ(recorder->method, "send");
    ASSERT_EQ(recorder->args.size(), 3u);
    // std::get throws if the argument arrived as another type, so this checks the type as well as
    // the value.
    EXPECT_EQ(std::get<int32_t>(recorder->args[1]), 3);

    // A call to an unregistered class must return normally and leave its trace in the log.
    ghost::BridgeHandle("com.example.Missing").callStatic("send", {});
    EXPECT_EQ(h.log().count("bridge: class com.example.Missing is not registered"), 1u);
}

TEST(DateTime, CivilFieldsRoundTrip) {
    struct Row {
        int y, mo, d, h, mi, s;
        const char* text;
    };
    // The rows take in year 1, a leap day, and 2100, which is divisible by four but has no 29
    // February.
    const std::array<Row, 5> rows{{
        {1, 1, 1, 0, 0, 0, "0001-01-01 00:00:00"},
        {1970, 1, 1, 0, 0, 0, "1970-01-01 00:00:00"},
        {2024, 2, 29, 23, 59, 59, "2024-02-29 23:59:59"},
        {2026, 1, 1, 12, 0, 0, "2026-01-01 12:00:00"},
        {2100, 3, 1, 6, 7, 8, "2100-03-01 06:07:08"},
    }};
    for (const auto& r : rows) {
        DateTime t = DateTime::fromCivil(r.y, r.mo, r.d, r.h, r.mi, r.s);
        EXPECT_EQ(t.toString(), r.text);
        EXPECT_EQ(t.year(), r.y);
        EXPECT_EQ(t.month(), r.mo);
        EXPECT_EQ(t.day(), r.d);
    }
    // Ties the manual clock's start to noon on 1 January 2026, which the expected text in the
    // clock test below depends on.
    EXPECT_EQ(DateTime::fromCivil(2026, 1, 1, 12).ticks, ghost::ManualClock::DEFAULT_START_TICKS);
    EXPECT_EQ(DateTime::minValue().ticks, 0);
    const DateTime a = DateTime::fromCivil(2026, 1, 1);
    // Whole seconds are cut, not rounded: 1.9 gives 1, and the reverse difference of -1.9 gives -1
    // where rounding down would give -2.
    EXPECT_EQ(a.addSeconds(1.9).secondsSince(a), 1);
    EXPECT_EQ(a.secondsSince(a.addSeconds(1.9)), -1); // toward zero
}

TEST(Clock, ManualClockMovesBothClocksTogether) {
    ghost::ManualClock clock;
    clock.advance(31.0);
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 31.0);
    EXPECT_EQ(DateTime{clock.localTicks()}.toString(), "2026-01-01 12:00:31");
    clock.advance(-5.0); // never backwards
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 31.0);
}

TEST(ProcessState, HooksRunNewestFirstAndReplaceByName) {
    std::vector<std::string> order;
    ghost::ProcessState::addResetHook("test.a", [&] { order.push_back("a"); });
    ghost::ProcessState::addResetHook("test.b", [&] { order.push_back("b"); });
    // Adding "test.a" again swaps its callback but keeps its old place. With b newer than a, the
    // run is b, a2; had a2 counted as newest, it would be a2, b.
    ghost::ProcessState::addResetHook("test.a", [&] { order.push_back("a2"); });
    ghost::ProcessState::resetAll();
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a2"}));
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

TEST(Random, SeededPicksRepeatAndStayInRange) {
    ghost::Random a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        const int x = a.range(0, 3);
        EXPECT_EQ(x, b.range(0, 3));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 3);
        const float v = a.value();
        // Drawn and dropped so that both generators have used the same number of draws when the
        // next range values are compared.
        b.value();
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
    // The upper bound is normally excluded, but an empty or reversed range returns its lower
    // bound.
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(5, 2), 5);
}

TEST(Transform, ChildFollowsParentAndReparentingKeepsTheWorldPlace) {
    ghost::testing::HeadlessEngine h;
    ghost::GameObject& parent = h.engine().createObject("parent");
    parent.transform().setLocalPosition({10, 0, 0});
    parent.transform().setLocalEulerAngles({0, 90, 0});
    ghost::GameObject& child = h.engine().createObject("child", &parent);
    // The parent's 90 degree yaw turns local +z into world +x, so the child stands at 10 + 1 = 11
    // on x and 0 on z.
    child.transform().setLocalPosition({0, 0, 1});
    const ghost::Vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 11.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    EXPECT_NEAR(child.transform().eulerAngles().y, 90.0f, 1e-5f);

    child.setParent(nullptr, true);
    EXPECT_NEAR(child.transform().localPosition().x, 11.0f, 1e-5f);
    EXPECT_NEAR(child.transform().localEulerAngles().y, 90.0f, 1e-5f);

    child.transform().setPosition({0, 0, 0});
    child.transform().lookAt({0, 0, -5});
    const ghost::Vec3 f = child.transform().forward();
    EXPECT_NEAR(f.z, -1.0f, 1e-5f);
    EXPECT_NEAR(f.x, 0.0f, 1e-5f);

    // A parent cycle is refused.
    parent.setParent(&child, false);
    // The parent already hangs under the child, so this link would close a loop. The child stays a
    // root and one message is logged.
    child.setParent(&parent, false);
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_EQ(h.log().count("cannot become a child of its own descendant"), 1u);
}

} // namespace

/*
 * Registers a recording class with the engine's bridge and calls it by name through a
 * BridgeHandle, then calls an unregistered name, which must log one line and not throw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Bridge.h"
#include "testing/HeadlessEngine.h"

namespace {

TEST(Bridge, RegisteredClassGetsTheCallAndAnUnknownOneIsOneErrorLine) {
    ghost::testing::HeadlessEngine h;
    struct Recorder : ghost::BridgeClass {
        std::string method;
        ghost::BridgeArgs args;
        void callStatic(std::string_view m, const ghost::BridgeArgs& a) override {
            method = m;
            args = a;
        }
    };
    auto recorder = std::make_shared<Recorder>();
    h.engine().bridge().registerClass("com.example.Bridge", recorder);
    // The handle gets only a class name, so the call is resolved through the registration above.
    // Writing int32_t{3} fixes the type that std::get reads back below.
    ghost::BridgeHandle("com.example.Bridge")
        .callStatic("send", {std::string("x"), int32_t{3}, std::monostate{}});
    EXPECT_EQ(recorder->method, "send");
    ASSERT_EQ(recorder->args.size(), 3u);
    EXPECT_EQ(std::get<int32_t>(recorder->args[1]), 3);

    ghost::BridgeHandle("com.example.Missing").callStatic("send", {});
    EXPECT_EQ(h.log().count("bridge: class com.example.Missing is not registered"), 1u);
}

} // namespace

/*
 * Drives the desktop bridge through the SDK's static entry points and checks what comes out the
 * other side: rows in the event store, log lines, opened URLs and the engine's quit flag. The
 * bridge is registered by the first call that needs it, so a test looks it up only after such a
 * call. Whatever must shape that first use, such as a broken events.db, has to be in place
 * beforehand.
 */
#include <array>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "sdk/TARNManager.h"
#include "sdk/TARNReport.h"
#include "sdk/bridge/DesktopBridge.h"
#include "sdk/bridge/EventStore.h"
#include "tests/sdk/CoreTestSupport.h"

using Tarn::OptString;
using Tarn::bridge::DesktopBridge;
using Tarn::bridge::EventStore;

namespace {

class DesktopBridgeTest : public ::testing::Test {
protected:
    // The opener records each URL and reports success, so no mail program starts. It holds a plain
    // pointer to `opened`, which is destroyed before `core`, so nothing may open a URL while the
    // engine shuts down.
    DesktopBridgeTest() {
        core.engine().app().setUrlOpener(
            [](const std::string& url, void* context) {
                static_cast<std::vector<std::string>*>(context)->push_back(url);
                return true;
            },
            &opened);
    }

    // Null until the bridge is registered, and also when the class found under that name is of
    // another type, because of the dynamic_cast.
    DesktopBridge* desktop() {
        return dynamic_cast<DesktopBridge*>(core.engine().bridge().find(DesktopBridge::CLASS_NAME));
    }
    void call(std::string_view method, const ghost::BridgeArgs& args) {
        Tarn::bridge::callHandle(Tarn::TARNManager::AJClass(), method, args);
    }

    coretest::CoreEngine core;
    std::vector<std::string> opened;
};

ghost::BridgeArg text(const char* s) {
    return std::string(s);
}

} // namespace

TEST_F(DesktopBridgeTest, IsRegisteredOnFirstUseAndStoresReportedEvents) {
    // Looked up before any report, to show that building the engine alone does not register the
    // bridge.
    EXPECT_EQ(desktop(), nullptr);
    // The clock is set before the reports because the stored time text is compared to the second.
    core.headless().clock().setLocalTicks(ghost::DateTime::fromCivil(2026, 3, 4, 5, 6, 7).ticks);
    Tarn::TARNReport::reportEvent("level3_enter");
    Tarn::TARNReport::reportLevel("3", "1", "42", "0");
    ASSERT_NE(desktop(), nullptr);

    const auto events = desktop()->eventStore().newest(20);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(EventStore::formatLine(events[0]), "2026-03-04 05:06:07 umeng level3_enter reporter,unity");
    // The four arguments of reportLevel land in params in call order: "3" as game_level, "1" as
    // game_status, "42" as game_duration and "0" as game_user_level.
    EXPECT_EQ(EventStore::formatLine(events[1]),
              "2026-03-04 05:06:07 umeng um_plus_game_level "
              "reporter,unity|game_level,3|game_status,1|game_duration,42|game_user_level,0");
    EXPECT_TRUE(core.log().contains("DesktopBridge reportEvent umeng level3_enter reporter,unity"));
    EXPECT_TRUE(std::filesystem::exists(core.headless().dataDir() / "events.db"));
}

TEST_F(DesktopBridgeTest, ShareAndMailOpenAnEncodedAddressThatTextCannotEscape) {
    struct Row {
        const char* method;
        ghost::BridgeArgs args;
        std::string url;
    };
    // A null subject or body drops its field, and with both gone the "?" goes too, leaving
    // "mailto:". Separators inside text are percent-encoded, so "&cc=x@y" stays part of the body
    // as %26cc%3Dx%40y and adds no header. In an address the "+" is encoded but the "@" is kept.
    const std::array rows{
        Row{"shareString",
            {std::monostate{}, text("Hi there"), text("a&b=c?d#e\nf")},
            "mailto:?subject=Hi%20there&body=a%26b%3Dc%3Fd%23e%0Af"},
        Row{"shareString", {std::monostate{}, std::monostate{}, std::monostate{}}, "mailto:"},
        Row{"shareString",
            {std::monostate{}, text("\xE5\x88\x86\xE4\xBA\xAB"), std::monostate{}},
            "mailto:?subject=%E5%88%86%E4%BA%AB"},
        Row{"mailString",
            {std::monostate{}, text("me@example.com"), text("Feedback"), std::monostate{}},
            "mailto:me@example.com?subject=Feedback"},
        Row{"mailString",
            {std::monostate{}, text("first.last+tag@mail.example"), text("A-Z_0.9~"), text("&cc=x@y")},
            "mailto:first.last%2Btag@mail.example?subject=A-Z_0.9~&body=%26cc%3Dx%40y"},
    };
    for (const auto& row : rows) {
        opened.clear();
        call(row.method, row.args);
        EXPECT_EQ(opened, std::vector<std::string>{row.url}) << row.url;
    }
}

TEST_F(DesktopBridgeTest, MailToAnAddressThatIsNotPlainOpensNothing) {
    // Each entry breaks the plain name@host shape: an extra "@", an empty side, no "@" at all,
    // white space, or a character with a meaning in a URL.
    for (const char* address : {"a@b.com?cc=evil@x.com", "a@b.com&bcc=x", "a@b@c", "a b@c", "x:y@z", "a/b@c",
                                "a@b#c", "", "a@", "@b", "nobody", "a@b\tc", "a@b\nBcc: x@y"}) {
        // Cleared for each address, so the count of one error line belongs to this address alone.
        core.log().clear();
        opened.clear();
        call("mailString", {std::monostate{}, text(address), text("s"), text("b")});
        EXPECT_TRUE(opened.empty()) << address;
        EXPECT_EQ(core.log().entries().size(), 1u) << address;
        EXPECT_EQ(core.log().entries().at(0).severity, ghost::Severity::Error);
    }
    call("mailString", {std::monostate{}, std::monostate{}, text("s"), text("b")});
    EXPECT_TRUE(opened.empty());
}

TEST_F(DesktopBridgeTest, QuitEndsTheLoopAndReceivedValuesAreKept) {
    // Either of these calls registers the bridge, so the lookup below finds it.
    call("setGBConfig", {std::monostate{}, text("{\"channel\":\"c\"}")});
    call("setAppRunCount", {int32_t{3}});
    ASSERT_NE(desktop(), nullptr);
    EXPECT_EQ(desktop()->gbConfig(), "{\"channel\":\"c\"}");
    EXPECT_EQ(desktop()->appRunCount(), 3);

    EXPECT_FALSE(core.engine().quitRequested());
    Tarn::TARNManager::CallQuit("Adcontrol");
    EXPECT_TRUE(core.engine().quitRequested());
}

TEST_F(DesktopBridgeTest, StoreThatCannotOpenWritesOneLineAndEventsAreStillLogged) {
    // A link into a folder that does not exist: nothing there to recover, nothing to create.
    std::filesystem::create_symlink(core.headless().dataDir() / "missing" / "events.db",
                                    core.headless().dataDir() / "events.db");
    Tarn::TARNReport::reportEvent("first");
    Tarn::TARNReport::reportEvent("second");

    // Two reports but one line: the failed open is not announced again for the second event.
    EXPECT_EQ(core.log().count("EventStore cannot open"), 1u);
    EXPECT_TRUE(core.log().contains("DesktopBridge reportEvent umeng first reporter,unity"));
    EXPECT_TRUE(core.log().contains("DesktopBridge reportEvent umeng second reporter,unity"));
    EXPECT_FALSE(desktop()->eventStore().isOpen());
}

TEST_F(DesktopBridgeTest, AStoreThatRefusesWritesSaysSoOnceARun) {
    // This first event creates events.db, which the second connection then needs in order to lock
    // it.
    Tarn::TARNReport::reportEvent("stored");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((core.headless().dataDir() / "events.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the store's own writes are refused
    // until the ROLLBACK.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 3; ++i)
        Tarn::TARNReport::reportEvent("refused");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(core.log().count("EventStore cannot store events"), 1u);
    EXPECT_EQ(core.log().count("DesktopBridge reportEvent umeng refused"), 3u);
    Tarn::TARNReport::reportEvent("stored again");
    // "stored" and "stored again" make two. The three refused events are not written later, and
    // the store takes writes again once the lock is gone.
    EXPECT_EQ(desktop()->eventStore().newest(10).size(), 2u);
}

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/app/GhostProcess.h"

namespace {

using namespace ghost::apptest;

class ServiceAddressFlag : public GhostProcessTest {};

TEST_F(ServiceAddressFlag, ABadAddressIsOneLineAndANonZeroExitBeforeAnythingIsSent) {
    const std::array<std::string, 5> addresses{"ftp://x", "notaurl", "http://:99", "http://host:99999",
                                               "http://user:secret@127.0.0.1:1"};
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        const auto outcome = run({"refresh-config", "--config-service", address, "--data-dir", dataDir()});
        EXPECT_NE(outcome.status, 0);
        EXPECT_EQ(lineCount(outcome.err), 1u) << outcome.err;
        EXPECT_NE(outcome.err.find("--config-service"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("secret"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out.find("updateRemoteConfig"), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.out.find("configuration service"), std::string::npos) << outcome.out;
    }
}

} // namespace

namespace {

TEST_F(ServiceAddressFlag, ABadAnalyticsAddressIsRefusedTheSameWayWithoutRepeatingIt) {
    for (const std::string address : {"ftp://x", "http://user:secret@127.0.0.1:1", "http://h/?q=secret"}) {
        SCOPED_TRACE(address);
        const auto outcome =
            run({"--headless", "--frames", "1", "--analytics-service", address, "--data-dir", dataDir()});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(lineCount(outcome.err), 1u) << outcome.err;
        EXPECT_NE(outcome.err.find("--analytics-service"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("secret"), std::string::npos) << outcome.err;
    }
}

} // namespace

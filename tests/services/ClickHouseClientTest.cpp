#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "services/store/ClickHouseClient.h"

namespace ghost::servicestest {
namespace {

using services::store::ClickHouseClient;

TEST(ClickHouseClientTest, AddressesAreMaskedForTheLog) {
    const std::array<std::pair<const char*, const char*>, 5> cases = {{
        {"http://127.0.0.1:8123/", "http://127.0.0.1:8123/"},
        {"http://writer:s3cret@ch.example:8123/?database=ghost",
         "http://writer:***@ch.example:8123/?database=ghost"},
        {"https://ch.example/?user=writer&password=s3cret&database=ghost",
         "https://ch.example/?user=writer&password=***&database=ghost"},
        {"http://writer@ch.example/", "http://writer@ch.example/"},
        {"ch.example:8123", "(an address that is not a URL)"},
    }};
    for (const auto& [url, masked] : cases)
        EXPECT_EQ(ClickHouseClient::mask(url), masked);
}

TEST(ClickHouseClientTest, DatabaseComesFromTheAddressAndMustBePlain) {
    std::string error;
    EXPECT_EQ(ClickHouseClient::fromUrl("http://127.0.0.1:8123/", error)->database(), "ghost");
    EXPECT_EQ(ClickHouseClient::fromUrl("http://127.0.0.1:8123/?database=analytics_2", error)->database(),
              "analytics_2");
    const std::array<const char*, 4> refused = {"http://h/?database=ghost;DROP%20TABLE%20x",
                                                "http://h/?database=", "ftp://h/", "http:///"};
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        error.clear();
        EXPECT_EQ(ClickHouseClient::fromUrl(url, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace ghost::servicestest

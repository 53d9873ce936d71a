#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "tests/services/ConfigServiceFixture.h"

namespace {

using namespace ghost::servicetest;

std::string shippedAsset(const char* name) {
    return ghost::readTextFile(std::filesystem::path(GHOST_SOURCE_DIR) / "assets" / name).value_or("");
}

TEST_F(ConfigServiceTest, RefusesBrokenFilesAndNamesThatAreNotPlainIdentifiers) {
    write("game/default/gbcfg.json", R"({"channel":"default"})");
    write("game/beta/adcfg.json", R"({"vendorList":[{"name":"TopOn","appid":"t"}]})");
    m_dir.write("gbcfg.json", R"({"appname":"outside the root"})");
    start();

    EXPECT_EQ(post(GB_PATH, "game", "beta"), 200) << "falls back to default/";
    EXPECT_EQ(post(AD_PATH, "game", "beta"), 500);
    EXPECT_EQ(post(AD_PATH, "game", "default"), 404);
    const std::vector<std::pair<std::string, std::string>> refused = {{"..", "default"},
                                                                      {"game/../..", "default"},
                                                                      {"game", "../default"},
                                                                      {"", "default"},
                                                                      {"game", "a b"}};
    for (const auto& [package, channel] : refused)
        EXPECT_EQ(post(GB_PATH, package, channel), 400) << package << " " << channel;

    // A file is read again once it changed: the fixed one is served.
    write("game/beta/adcfg.json", shippedAsset("adcfg.json"));
    EXPECT_EQ(post(AD_PATH, "game", "beta"), 200);

    stop();
    EXPECT_EQ(m_log->count("config-service: 127.0.0.1 POST "), 9u);
}

} // namespace

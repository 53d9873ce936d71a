/*
 * Checks two commands by running the real program: the configuration checker, by its exit status
 * and the lines it prints for each file, and the configuration service, by letting the game fetch
 * from it. The service fixture spawns the child with its output on a pipe, learns the port from
 * the first line, and later sends SIGTERM and reads the remaining lines as its request log.
 * Stopping also reaps the child and clears its pid, so calling it again, as teardown does, has no
 * effect.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/GhostProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace ghost::apptest;

// Makes the parent folders first, since ofstream creates a file but no folders.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string shippedAsset(const char* name) {
    return readWhole(fs::path(GHOST_SOURCE_DIR) / "assets" / name);
}

using ConfigCheckCommand = GhostProcessTest;

TEST_F(ConfigCheckCommand, PassesOnlyFilesTheSdkTakesWhole) {
    const fs::path broken = m_dir / "adcfg.json";
    // Two faults in one file: an app id with no key beside it, and a placement whose adList is
    // empty. Both entries are first in their arrays, hence the index 0 in the expected paths.
    writeFile(broken,
              R"({"vendorList":[{"name":"TopOn","appid":"id-without-its-key"}],"placeList":[{"name":"p",
        "type":"Interstitial","launchTime":0,"show":true,"adList":[]}]})");
    const std::string shipped = (fs::path(GHOST_SOURCE_DIR) / "assets").string();

    RunResult good =
        run({"--data-dir", dataDir(), "config", "check", shipped + "/gbcfg.json", shipped + "/adcfg.json"});
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_EQ(lineCount(good.out), 2u) << good.out;

    RunResult bad =
        run({"--data-dir", dataDir(), "config", "check", shipped + "/gbcfg.json", broken.string()});
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_NE(bad.out.find(broken.string() + ": /vendorList/0/appid: "), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find(broken.string() + ": /placeList/0: the placement has no ads"), std::string::npos);
    EXPECT_EQ(bad.out.find("id-without-its-key"), std::string::npos) << "an app id is never printed";

    const fs::path warned = m_dir / "gbcfg.json";
    // One misspelt key and one negative value give the two warnings counted below, and the status
    // stays 0.
    writeFile(warned, R"({"chanel":"desktop","advertparam_levelend_it_lowerlevel":-1})");
    RunResult warning = run({"--data-dir", dataDir(), "config", "check", warned.string()});
    EXPECT_EQ(warning.status, 0) << "warnings alone do not fail a file: " << warning.out;
    EXPECT_NE(warning.out.find(warned.string() + R"(: /chanel: warning: unknown key "chanel" is never read; )"
                                                 R"(did you mean "channel"?)"),
              std::string::npos)
        << warning.out;
    EXPECT_NE(warning.out.find(warned.string() + ": ok (global configuration), 2 warnings"),
              std::string::npos)
        << warning.out;

    EXPECT_EQ(run({"--data-dir", dataDir(), "config", "check", (m_dir / "missing.json").string()}).status, 1);
    EXPECT_NE(run({"--data-dir", dataDir(), "config", "check"}).status, 0) << "a file is required";
}

/// `ghost config-service` on 127.0.0.1, port chosen by the system, serving root.
class ConfigService : public GhostProcessTest {
protected:
    void TearDown() override {
        stop();
        GhostProcessTest::TearDown();
    }

    /// Starts the service and reads its first line, which names the port.
    void start() {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        std::string exe = GHOST_EXE;
        std::vector<std::string> args = {exe,
                                         "--data-dir",
                                         (m_dir / "service-data").string(),
                                         "config-service",
                                         "--root",
                                         root().string(),
                                         "--port",
                                         "0"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        ASSERT_EQ(posix_spawn(&m_pid, GHOST_EXE, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must let go of its writing end: while it is open, the pipe never reports its
        // end and the loop in stop would block after the child has exited.
        close(out[1]);
        // m_out takes over out[0]; the fclose in stop closes both.
        m_out = fdopen(out[0], "r");
        const std::string first = readLine();
        const std::string head = "listening on http://127.0.0.1:";
        const auto at = first.find(head);
        ASSERT_NE(at, std::string::npos) << first;
        // The match gives where head begins, so the port starts head.size() characters further on;
        // stoi stops at whatever follows the digits.
        m_port = std::stoi(first.substr(at + head.size()));
    }

    /// Stops the service; the lines it wrote after the first one.
    std::vector<std::string> stop() {
        std::vector<std::string> lines;
        if (m_pid <= 0) return lines;
        kill(m_pid, SIGTERM);
        // Reads to the end of the pipe before waiting, so a child with much left to write cannot
        // block on a full pipe while the parent waits for it. A blank line arrives as a newline
        // and does not end the loop; the end of the output gives the empty string that does.
        for (std::string line = readLine(); !line.empty(); line = readLine())
            lines.push_back(line);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_pid = 0;
        fclose(m_out);
        return lines;
    }

    std::string readLine() {
        char buffer[4096];
        return fgets(buffer, sizeof buffer, m_out) ? std::string(buffer) : std::string();
    }

    fs::path root() const { return m_dir / "root"; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    pid_t m_pid = 0;
    FILE* m_out = nullptr;
    int m_port = 0;
    bool m_exitedCleanly = false;
};

TEST_F(ConfigService, RefreshFromTheGameAppliesAndStoresBothConfigurations) {
    // Only a default folder exists, yet the request for channel desktop is answered with 200: a
    // channel without a folder of its own is served from default.
    writeFile(root() / "com.moltrix.ghost" / "default" / "gbcfg.json",
              R"({"appname":"Served Ghost","channel":"desktop"})");
    writeFile(root() / "com.moltrix.ghost" / "default" / "adcfg.json", shippedAsset("adcfg.json"));
    start();

    RunResult first = run({"refresh-config", "--config-service", base(), "--data-dir", dataDir()});
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("answered, applied, stored under \"gbconfig\""), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("answered, applied, stored under \"adconfig\""), std::string::npos) << first.out;

    const auto lines = stop();
    EXPECT_TRUE(m_exitedCleanly);
    // Two configurations were fetched, so there are two requests. stop has to run first, as it
    // reads the log to its end.
    ASSERT_EQ(lines.size(), 2u) << "one line per request";
    EXPECT_NE(lines[0].find("GetGBConfig package_name=com.moltrix.ghost channel=desktop -> 200"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find("did"), std::string::npos) << "the device id stays out of the log";
}

} // namespace

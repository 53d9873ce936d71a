#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/TempDir.h"

extern char** environ;

namespace ghost::apptest {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline size_t lineCount(const std::string& text) {
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

/// Runs the built ghost as a separate process in a folder of its own, removed with the test
/// whatever its outcome; standard output and error are kept for the test to read.
class GhostProcessTest : public ::testing::Test {
protected:
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), GHOST_EXE);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::filesystem::path outFile = m_dir / "stdout.txt";
        const std::filesystem::path errFile = m_dir / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // In the test's own folder, so a run that writes beside itself is seen and cleaned up.
        posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
        pid_t pid = 0;
        RunResult result;
        if (posix_spawn(&pid, GHOST_EXE, &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = readWhole(outFile);
        result.err = readWhole(errFile);
        return result;
    }

    std::string dataDir() const { return (m_dir / "data").string(); }

    testing::TempDir m_temp;
    /// The test's own folder: the runs' working folder, outputs and data folder.
    const std::filesystem::path m_dir = m_temp.path();
};

} // namespace ghost::apptest

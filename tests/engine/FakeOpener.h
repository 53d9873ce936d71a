#pragma once

// A stand-in for the system's opener, found first on PATH while it lives, and a capture of
// this process's standard error, to see what would reach the player's terminal.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace ghost::testing {

/// An "xdg-open" in folder that prints said on its standard error and exits with status.
class FakeOpener {
public:
    FakeOpener(const std::filesystem::path& folder, int status, const std::string& said) {
        std::filesystem::create_directories(folder);
        const auto program = folder / "xdg-open";
        std::ofstream(program) << "#!/bin/sh\ncat >&2 <<'SAID'\n"
                               << said << "\nSAID\nexit " << status << "\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        if (const char* path = std::getenv("PATH")) m_savedPath = path;
        setenv("PATH", (folder.string() + ":" + m_savedPath.value_or("/usr/bin:/bin")).c_str(), 1);
    }
    ~FakeOpener() {
        if (m_savedPath)
            setenv("PATH", m_savedPath->c_str(), 1);
        else
            unsetenv("PATH");
    }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

private:
    std::optional<std::string> m_savedPath;
};

/// Sends this process's standard error to file while it lives.
class StderrToFile {
public:
    explicit StderrToFile(const std::filesystem::path& file)
        : m_saved(dup(STDERR_FILENO)),
          m_file(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
        if (m_file >= 0) dup2(m_file, STDERR_FILENO);
    }
    ~StderrToFile() {
        dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        if (m_file >= 0) ::close(m_file);
    }
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;
    bool ok() const { return m_file >= 0; }

private:
    int m_saved;
    int m_file;
};

} // namespace ghost::testing

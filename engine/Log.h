#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ghost {

enum class Severity { Message, Warning, Error };

/// Text form used in console and file lines: "info", "warning", "error".
std::string_view severityName(Severity severity);

/// Receives whole log lines. Implementations are called under the log's lock, one line
/// at a time, from whichever thread logged.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(Severity severity, std::string_view line) = 0;

    /// Lines below least never reach this sink (Message, the default, lets every line through).
    /// Any thread, at any time.
    void setThreshold(Severity least) { m_threshold.store(least, std::memory_order_relaxed); }
    Severity threshold() const { return m_threshold.load(std::memory_order_relaxed); }
    /// Whether routine lines (Log::addRoutineLine) reach this sink as info rather than at the
    /// severity they were written with. Only what a person reads (the console) says yes.
    virtual bool readsRoutineAsInfo() const { return false; }

private:
    std::atomic<Severity> m_threshold{Severity::Message};
};

/// Writes "[warning] line" to stderr, with the line's control characters escaped (`terminalSafe`).
/// Shows routine lines as info.
class ConsoleSink final : public LogSink {
public:
    void write(Severity severity, std::string_view line) override;
    bool readsRoutineAsInfo() const override { return true; }
};

/// Appends lines to a file; a line is flushed whole. With a cap, a line that would take the
/// file past maxBytes first rotates it (file -> file.1 -> ... -> file.keepFiles, the oldest
/// dropped), and a single line longer than the cap is cut to it.
class FileSink final : public LogSink {
public:
    /// maxBytes 0: no cap. The file's folder must exist. [Units: bytes] [Limit: keepFiles >= 1]
    explicit FileSink(const std::filesystem::path& file, uint64_t maxBytes = 0, int keepFiles = 1);
    ~FileSink() override;
    bool isOpen() const;
    void write(Severity severity, std::string_view line) override;

    /// Shifts file to file.1, file.1 to file.2 and so on; file.keepFiles is dropped.
    static void rotate(const std::filesystem::path& file, int keepFiles);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// Keeps every line in memory, for tests.
class CaptureSink final : public LogSink {
public:
    struct Entry {
        Severity severity;
        std::string text;
    };
    void write(Severity severity, std::string_view line) override;
    std::vector<Entry> entries() const;
    std::vector<std::string> lines() const;
    /// Lines (any severity) that contain needle.
    std::vector<std::string> linesContaining(std::string_view needle) const;
    bool contains(std::string_view needle) const;
    size_t count(std::string_view needle) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

/// The engine log: one process-wide set of sinks. Any thread may log; each line reaches
/// each sink whole, never interleaved with another thread's line. A fresh process has one
/// console sink that shows every line; a program that wants a quieter console says so with
/// setConsoleThreshold (files and captures keep their own thresholds).
class Log {
public:
    static void write(Severity severity, std::string_view message);
    static void message(std::string_view text) { write(Severity::Message, text); }
    static void warning(std::string_view text) { write(Severity::Warning, text); }
    static void error(std::string_view text) { write(Severity::Error, text); }

    /// Sets the threshold of every console sink now in the log: Severity::Warning shows
    /// warnings and errors only, Severity::Error errors only.
    static void setConsoleThreshold(Severity least);

    /// Lines that end with suffix are routine whatever severity they are written with: sinks
    /// that read routine lines as info (the console) get them as info, others as written.
    /// Kept for the process; reset() leaves the list as it is.
    static void addRoutineLine(std::string suffix);

    static void addSink(std::shared_ptr<LogSink> sink);
    static void removeSink(const std::shared_ptr<LogSink>& sink);
    /// Removes every sink, the console included (a fresh process has the console only).
    static void clearSinks();
    /// Restores the state at program start: the console sink alone.
    static void reset();
    /// Puts sinks in place of the current ones and returns those.
    static std::vector<std::shared_ptr<LogSink>> swapSinks(std::vector<std::shared_ptr<LogSink>> sinks);
};

} // namespace ghost

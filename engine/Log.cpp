/*
 * Sends each log line to a shared list of sinks that write to stderr, to a file with a size cap,
 * or to memory. Log's functions take the mutex of one process-wide state, and Log::write keeps it
 * while the sinks run, which is what keeps lines whole and in the same order for each sink. A sink
 * must therefore not log from its own write: the mutex is not recursive.
 */
#include "engine/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "engine/TerminalText.h"

namespace ghost {

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks{std::make_shared<ConsoleSink>()};
    std::vector<std::string> routineSuffixes;

    // Reads the suffix list without locking, so the caller must hold the mutex.
    bool isRoutine(std::string_view line) const {
        return std::any_of(routineSuffixes.begin(), routineSuffixes.end(),
                           [line](const std::string& suffix) { return line.ends_with(suffix); });
    }
};

LogState& logState() {
    // Never destroyed: threads may still log while the process exits.
    static LogState* state = new LogState();
    return *state;
}

std::string formatLine(Severity severity, std::string_view line) {
    std::string out;
    // Room for the decoration: brackets, space and newline take 4 bytes and the longest name,
    // "warning", 7.
    out.reserve(line.size() + 12);
    out += '[';
    out += severityName(severity);
    out += "] ";
    out += line;
    out += '\n';
    return out;
}

// One write() per line where the system allows, so that a line is never split.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write() may accept only part of the bytes, so the loop goes on with the rest; a call
        // interrupted by a signal is repeated.
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

std::string_view severityName(Severity severity) {
    switch (severity) {
    case Severity::Message:
        return "info";
    case Severity::Warning:
        return "warning";
    case Severity::Error:
        return "error";
    }
    // Reached only by a value outside the enumerators.
    return "info";
}

void ConsoleSink::write(Severity severity, std::string_view line) {
    // Lines carry text from configurations and answers; a terminal would obey their controls.
    writeAll(STDERR_FILENO, formatLine(severity, terminalSafe(line)));
}

struct FileSink::Impl {
    std::filesystem::path file;
    uint64_t maxBytes = 0;
    int keepFiles = 1;
    int fd = -1;
    // Running length of the open file, kept so that the cap check needs no system call per line.
    uint64_t size = 0;

    // Starts the count at the length already on disk, so lines from an earlier run count towards
    // the cap. On failure fd is -1, which isOpen and write test for.
    void open() {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        struct stat st {};
        size = fd >= 0 && ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }
};

FileSink::FileSink(const std::filesystem::path& file, uint64_t maxBytes, int keepFiles)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->file = file;
    m_impl->maxBytes = maxBytes;
    m_impl->keepFiles = std::max(keepFiles, 1);
    m_impl->open();
}

FileSink::~FileSink() {
    if (m_impl->fd >= 0) ::close(m_impl->fd);
}

bool FileSink::isOpen() const {
    return m_impl->fd >= 0;
}

// Cuts first and rotates second, because the rotation check needs the final length of the line.
// That length includes the severity prefix and the newline.
void FileSink::write(Severity severity, std::string_view line) {
    if (m_impl->fd < 0) return;
    std::string text = formatLine(severity, line);
    const uint64_t cap = m_impl->maxBytes;
    if (cap > 0) {
        if (text.size() > cap) {
            // One huge answer must not fill the disk; its head is enough to tell what it was.
            const std::string cut = " ... (" + std::to_string(text.size()) + " bytes, cut)\n";
            // With a cap of 100, a text of 5000 bytes gets a 23-byte note, so 77 bytes of its head
            // stay and the result is exactly 100.
            text.resize(cap > cut.size() ? cap - cut.size() : 0);
            text += cut;
        }
        // An empty file is not rotated, as that would only push out an older one. With a cap of
        // 100 and 90 bytes written, a 10-byte line still fits and an 11-byte line rotates.
        if (m_impl->size > 0 && m_impl->size + text.size() > cap) {
            ::close(m_impl->fd);
            // The descriptor is closed before this and reopened after it, since an open one would
            // follow the renamed file and new lines would land in file.1.
            rotate(m_impl->file, m_impl->keepFiles);
            m_impl->open();
            if (m_impl->fd < 0) return;
        }
    }
    if (writeAll(m_impl->fd, text)) m_impl->size += text.size();
}

// Works from the oldest file down so that each target name is free before a rename. With keepFiles
// 3, file.3 is removed, then file.2 becomes file.3, file.1 becomes file.2 and file becomes file.1.
// Gaps in the series are skipped, and errors go to ec instead of being thrown.
void FileSink::rotate(const std::filesystem::path& file, int keepFiles) {
    std::error_code ec;
    auto numbered = [&](int n) { return std::filesystem::path(file.string() + "." + std::to_string(n)); };
    std::filesystem::remove(numbered(std::max(keepFiles, 1)), ec);
    for (int n = std::max(keepFiles, 1) - 1; n >= 1; --n)
        if (std::filesystem::exists(numbered(n), ec))
            std::filesystem::rename(numbered(n), numbered(n + 1), ec);
    if (std::filesystem::exists(file, ec)) std::filesystem::rename(file, numbered(1), ec);
}

// Takes the sink's own mutex because the readers below do not go through the log's lock.
void CaptureSink::write(Severity severity, std::string_view line) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back({severity, std::string(line)});
}

// Returns a copy, which stays valid while other threads go on logging.
std::vector<CaptureSink::Entry> CaptureSink::entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::vector<std::string> CaptureSink::lines() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    out.reserve(m_entries.size());
    for (const auto& e : m_entries)
        out.push_back(e.text);
    return out;
}

std::vector<std::string> CaptureSink::linesContaining(std::string_view needle) const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& e : m_entries)
        if (e.text.find(needle) != std::string::npos) out.push_back(e.text);
    return out;
}

// Leaves the locking to count; taking m_mutex here too would deadlock.
bool CaptureSink::contains(std::string_view needle) const {
    return count(needle) > 0;
}

// Counts matching lines, not occurrences: a line that holds needle twice adds 1.
size_t CaptureSink::count(std::string_view needle) const {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.text.find(needle) != std::string::npos;
    }));
}

void CaptureSink::clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

void Log::write(Severity severity, std::string_view message) {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    const bool routine = severity != Severity::Message && state.isRoutine(message);
    for (const auto& sink : state.sinks) {
        // The severity is lowered before the threshold test, so a console set to Warning drops a
        // routine warning, while a file sink with the same threshold still gets it as a warning.
        const Severity shown = routine && sink->readsRoutineAsInfo() ? Severity::Message : severity;
        // Relies on the enumerators being declared from least to most severe.
        if (shown >= sink->threshold()) sink->write(shown, message);
    }
}

// Affects only consoles in the list at this moment; one added later, or made by reset, has its own
// threshold.
void Log::setConsoleThreshold(Severity least) {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    for (const auto& sink : state.sinks)
        if (dynamic_cast<ConsoleSink*>(sink.get())) sink->setThreshold(least);
}

void Log::addRoutineLine(std::string suffix) {
    // Every line ends with the empty string, so storing it would make all of them routine.
    if (suffix.empty()) return;
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    if (std::find(state.routineSuffixes.begin(), state.routineSuffixes.end(), suffix) ==
        state.routineSuffixes.end())
        state.routineSuffixes.push_back(std::move(suffix));
}

void Log::addSink(std::shared_ptr<LogSink> sink) {
    // Log::write dereferences each entry unchecked, so null must stay out of the list.
    if (!sink) return;
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    state.sinks.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    // Erases every entry for this sink, so one that was added twice is gone after a single call.
    std::erase(state.sinks, sink);
}

void Log::clearSinks() {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    state.sinks.clear();
}

void Log::reset() {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    state.sinks.clear();
    state.sinks.push_back(std::make_shared<ConsoleSink>());
}

// Passing the returned list back in later restores the earlier sinks with their thresholds. The
// new list must hold no null entries.
std::vector<std::shared_ptr<LogSink>> Log::swapSinks(std::vector<std::shared_ptr<LogSink>> sinks) {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    std::swap(state.sinks, sinks);
    return sinks;
}

} // namespace ghost

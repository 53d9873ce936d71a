/*
 * Checks that log lines reach files, the console and in-memory captures in the right form. File
 * tests write through a sink in a HeadlessEngine's data folder, let the sink go, then read the
 * text back. Console tests redirect stderr to a file for the length of an inner block, and the
 * file is compared once the block has ended. Tests that go through the process-wide Log swap its
 * sinks or add one, and have to put the earlier state back, because the sinks outlive a single
 * call. The last tests cover writes from many threads and the severity names used as line
 * prefixes.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/TerminalText.h"
#include "testing/HeadlessEngine.h"
#include "tests/engine/FakeOpener.h"

namespace {

namespace fs = std::filesystem;
using ghost::FileSink;
using ghost::Severity;

TEST(FileLog, ACappedLogRotatesAndKeepsItsFilesWithinTheCap) {
    ghost::testing::HeadlessEngine h;
    const fs::path file = h.dataDir() / "ghost.log";
    constexpr uint64_t CAP = 4096;
    {
        // The third argument is how many older files are kept beside the current one. The inner
        // block destroys the sink before the files are measured and read.
        FileSink sink(file, CAP, 2);
        ASSERT_TRUE(sink.isOpen());
        const std::string line(100, 'x');
        // A line is "[info] ", 100 letters, one to three digits and a line break, about 110 bytes,
        // so 400 of them make roughly 44,000 bytes against a cap of 4096.
        for (int i = 0; i < 400; ++i) // about ten times the cap
            sink.write(Severity::Message, line + std::to_string(i));
        // One answer of a megabyte is cut to the cap, not written whole.
        sink.write(Severity::Error, std::string(1 << 20, 'y'));
    }
    for (const auto& name : {"ghost.log", "ghost.log.1", "ghost.log.2"}) {
        ASSERT_TRUE(fs::exists(h.dataDir() / name)) << name;
        EXPECT_LE(fs::file_size(h.dataDir() / name), CAP) << name;
    }
    // With two older files kept, the oldest is dropped at a rotation instead of moving on to a
    // third suffix.
    EXPECT_FALSE(fs::exists(h.dataDir() / "ghost.log.3"));
    // The cut entry ends in a note about its bytes and stands in the current file. It leaves no
    // room beside earlier lines, so the file ending in the last short line, number 399, has been
    // rotated to ".1".
    const auto current = ghost::readTextFile(file).value_or("");
    EXPECT_NE(current.find("bytes, cut)\n"), std::string::npos);
    EXPECT_NE(ghost::readTextFile(h.dataDir() / "ghost.log.1").value_or("").find("x399\n"),
              std::string::npos);
}

TEST(FileLog, WithoutACapLinesAreAppendedWholeAndAMissingFolderIsNotMade) {
    ghost::testing::HeadlessEngine h;
    const fs::path file = h.dataDir() / "plain.log";
    {
        // No cap is given, so 10,000 letters stay on one line and nothing rotates. The block ends
        // the sink before the comparison.
        FileSink sink(file);
        sink.write(Severity::Warning, std::string(10000, 'z'));
        sink.write(Severity::Message, "second");
    }
    EXPECT_EQ(ghost::readTextFile(file), "[warning] " + std::string(10000, 'z') + "\n[info] second\n");

    // A sink whose folder is absent stays closed, so whoever wants a log in a subfolder has to
    // create that folder first.
    FileSink nowhere(h.dataDir() / "missing" / "x.log");
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_FALSE(fs::exists(h.dataDir() / "missing"));
}

TEST(TerminalText, ControlCharactersAndBytesThatAreNotUtf8AreEscapedAndTheRestStays) {
    struct Row {
        std::string text;
        std::string shown;
        std::string shownOneLine; ///< with line breaks escaped
    };
    const std::array<Row, 8> rows{{
        {"plain text, 天, \xf0\x9f\x91\xbb and a\ttab", "plain text, 天, \xf0\x9f\x91\xbb and a\ttab",
         "plain text, 天, \xf0\x9f\x91\xbb and a\ttab"},
        {"title\x1b]0;owned\x07", "title\\x1b]0;owned\\x07", "title\\x1b]0;owned\\x07"},
        {"two\nlines\r", "two\nlines\\x0d", "two\\x0alines\\x0d"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f", "nul\\x00del\\x7f"},
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\u009b2J", "c1 \\u009b2J"},
        {"bad \xff\xc3", "bad \\xff\\xc3", "bad \\xff\\xc3"},
        {"overlong \xc0\xaf surrogate \xed\xa0\x80", "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80",
         "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80"},
        {"", "", ""},
    }};
    for (const auto& row : rows) {
        // By default a line feed stays and a carriage return is escaped; with LineBreaks::Escape
        // the line feed becomes \x0a as well. Tabs stay in both forms.
        EXPECT_EQ(ghost::terminalSafe(row.text), row.shown) << row.text;
        EXPECT_EQ(ghost::terminalSafe(row.text, ghost::LineBreaks::Escape), row.shownOneLine) << row.text;
    }
}

TEST(ConsoleLog, TheConsoleShowsControlCharactersEscapedWhileTheFileKeepsThem) {
    ghost::testing::HeadlessEngine h;
    const std::string line = "TARNMSG AdvertManager read \x1b]0;owned\x07 \x1b[2J";
    const fs::path console = h.dataDir() / "stderr.txt";
    {
        // Stderr goes to the file while this object lives, so the comparison waits until the block
        // has closed.
        ghost::testing::StderrToFile capture(console);
        ASSERT_TRUE(capture.ok());
        ghost::ConsoleSink().write(Severity::Warning, line);
    }
    FileSink(h.dataDir() / "run.log").write(Severity::Warning, line);

    EXPECT_EQ(ghost::readTextFile(console),
              "[warning] TARNMSG AdvertManager read \\x1b]0;owned\\x07 \\x1b[2J\n");
    EXPECT_EQ(ghost::readTextFile(h.dataDir() / "run.log"), "[warning] " + line + "\n");
}

// A studio's program keeps the default console and only says how loud it should be.
TEST(ConsoleLog, AThresholdQuietsTheConsoleWhileOtherSinksKeepEveryLine) {
    ghost::testing::HeadlessEngine h;
    auto capture = std::make_shared<ghost::CaptureSink>();
    // The swap hands back the sinks that were in force, and they are put back below. The capture
    // sits beside the console to show what a sink without the threshold receives.
    auto before = ghost::Log::swapSinks({std::make_shared<ghost::ConsoleSink>(), capture});
    const fs::path console = h.dataDir() / "stderr.txt";
    {
        ghost::testing::StderrToFile stderrFile(console);
        ASSERT_TRUE(stderrFile.ok());
        // The threshold is inclusive: at Warning the message is dropped while the warning and the
        // error pass, and at Error the fourth line is dropped too. Three of five lines reach the
        // console.
        ghost::Log::setConsoleThreshold(Severity::Warning);
        ghost::Log::message("engine: one");
        ghost::Log::warning("engine: two");
        ghost::Log::error("engine: three");
        ghost::Log::setConsoleThreshold(Severity::Error);
        ghost::Log::warning("engine: four");
        ghost::Log::error("engine: five");
    }
    ghost::Log::swapSinks(std::move(before));

    EXPECT_EQ(ghost::readTextFile(console),
              "[warning] engine: two\n[error] engine: three\n[error] engine: five\n");
    EXPECT_EQ(capture->lines().size(), 5u) << "the threshold is the console's only";
}

TEST(ConsoleLog, ARoutineLineReachesTheConsoleAsInfoAndOtherSinksAsWritten) {
    ghost::testing::HeadlessEngine h;
    // The text is matched against the end of a line, so the varying "unit 7" in front does not
    // matter.
    ghost::Log::addRoutineLine(" cache aged, fetching again");
    auto capture = std::make_shared<ghost::CaptureSink>();
    auto before = ghost::Log::swapSinks({std::make_shared<ghost::ConsoleSink>(), capture});
    const fs::path console = h.dataDir() / "stderr.txt";
    {
        ghost::testing::StderrToFile stderrFile(console);
        ASSERT_TRUE(stderrFile.ok());
        ghost::Log::error("unit 7 cache aged, fetching again");
        ghost::Log::error("unit 7 cache aged, fetching again twice"); // only the line's end counts
        // The threshold is applied to the lowered severity: the line for unit 8 is written as an
        // error, counts as info on the console and is therefore dropped there.
        ghost::Log::setConsoleThreshold(Severity::Warning);
        ghost::Log::error("unit 8 cache aged, fetching again");
    }
    ghost::Log::swapSinks(std::move(before));

    EXPECT_EQ(ghost::readTextFile(console), "[info] unit 7 cache aged, fetching again\n"
                                            "[error] unit 7 cache aged, fetching again twice\n");
    const auto entries = capture->entries();
    // The capture gets the three lines with their written severity, including the one the console
    // left out.
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& entry : entries)
        EXPECT_EQ(entry.severity, Severity::Error) << entry.text;
}

TEST(Log, FileLinesStayWholeUnderManyThreads) {
    ghost::testing::HeadlessEngine h;
    const auto file = h.dataDir() / "logs" / "ghost.log";
    // FileSink does not make a missing folder, so it has to exist before the sink is constructed.
    std::filesystem::create_directories(file.parent_path());
    auto sink = std::make_shared<ghost::FileSink>(file);
    ASSERT_TRUE(sink->isOpen());
    ghost::Log::addSink(sink);
    constexpr int THREADS = 4, LINES = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t] {
            // Each thread writes a letter of its own, so a line mixed from two threads would show
            // two different letters.
            const std::string payload(300, static_cast<char>('a' + t));
            for (int i = 0; i < LINES; ++i)
                ghost::Log::write(i % 2 ? ghost::Severity::Warning : ghost::Severity::Error, payload);
        });
    }
    for (auto& t : threads)
        t.join();
    // The local pointer still keeps the sink alive, so the lines have to be in the file before the
    // sink is destroyed.
    ghost::Log::removeSink(sink);
    std::ifstream in(file);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        const bool warning = line.rfind("[warning] ", 0) == 0;
        const bool error = line.rfind("[error] ", 0) == 0;
        ASSERT_TRUE(warning || error) << line.substr(0, 40);
        // The prefix "[warning] " has 10 characters and "[error] " has 8. What remains must be 300
        // copies of one letter.
        const std::string body = line.substr(warning ? 10 : 8);
        ASSERT_EQ(body.size(), 300u);
        ASSERT_EQ(body.find_first_not_of(body[0]), std::string::npos);
    }
    EXPECT_EQ(count, THREADS * LINES);
    // The engine's own log must hold the same 800 entries, so any further line logged during the
    // test would fail this count.
    EXPECT_EQ(h.log().entries().size(), static_cast<size_t>(THREADS * LINES));
}

TEST(Log, SeverityNames) {
    EXPECT_EQ(ghost::severityName(ghost::Severity::Message), "info");
    EXPECT_EQ(ghost::severityName(ghost::Severity::Warning), "warning");
    EXPECT_EQ(ghost::severityName(ghost::Severity::Error), "error");
}

} // namespace

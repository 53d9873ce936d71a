#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/Application.h"
#include "engine/Log.h"
#include "testing/HeadlessEngine.h"

namespace {

namespace fs = std::filesystem;
using ghost::FileSink;
using ghost::Severity;

TEST(FileLog, ACappedLogRotatesAndKeepsItsFilesWithinTheCap) {
    ghost::testing::HeadlessEngine h;
    const fs::path file = h.dataDir() / "ghost.log";
    constexpr uint64_t CAP = 4096;
    {
        FileSink sink(file, CAP, 2);
        ASSERT_TRUE(sink.isOpen());
        const std::string line(100, 'x');
        for (int i = 0; i < 400; ++i) // about ten times the cap
            sink.write(Severity::Message, line + std::to_string(i));
        // One answer of a megabyte is cut to the cap, not written whole.
        sink.write(Severity::Error, std::string(1 << 20, 'y'));
    }
    for (const auto& name : {"ghost.log", "ghost.log.1", "ghost.log.2"}) {
        ASSERT_TRUE(fs::exists(h.dataDir() / name)) << name;
        EXPECT_LE(fs::file_size(h.dataDir() / name), CAP) << name;
    }
    EXPECT_FALSE(fs::exists(h.dataDir() / "ghost.log.3"));
    const auto current = ghost::readTextFile(file).value_or("");
    EXPECT_NE(current.find("bytes, cut)\n"), std::string::npos);
    EXPECT_NE(ghost::readTextFile(h.dataDir() / "ghost.log.1").value_or("").find("x399\n"),
              std::string::npos);
}

TEST(FileLog, WithoutACapLinesAreAppendedWholeAndAMissingFolderIsNotMade) {
    ghost::testing::HeadlessEngine h;
    const fs::path file = h.dataDir() / "plain.log";
    {
        FileSink sink(file);
        sink.write(Severity::Warning, std::string(10000, 'z'));
        sink.write(Severity::Message, "second");
    }
    EXPECT_EQ(ghost::readTextFile(file), "[warning] " + std::string(10000, 'z') + "\n[info] second\n");

    FileSink nowhere(h.dataDir() / "missing" / "x.log");
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_FALSE(fs::exists(h.dataDir() / "missing"));
}

} // namespace

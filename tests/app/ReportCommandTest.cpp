#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/app/GhostProcess.h"

namespace ghost::apptest {
namespace {

class ReportCommand : public GhostProcessTest {};

std::set<std::string> listing(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(ReportCommand, BadArgumentsAreRefusedWithOneLineBeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::string out = (m_dir / "r.html").string();
    const Case cases[] = {
        {{"report"}, 2, "--out"},
        {{"report", "--out", out, "--since", "2026-02-30"}, 2, "YYYY-MM-DD"},
        {{"report", "--out", out, "--since", "2026-03-02", "--until", "2026-03-01"}, 2, "before --since"},
        {{"report", "--out", out, "--db", "/dev/null", "--clickhouse", "http://127.0.0.1:1/"}, 2, "excludes"},
        {{"report", "--out", (m_dir / "no" / "r.html").string()}, 2, "does not exist"},
        {{"report", "--out", out, "--data-dir", dataDir()}, 1, "no data folder"},
        {{"report", "--out", out, "--clickhouse", "http://127.0.0.1:1/?database=a-b"}, 1, "database name"},
    };
    for (const auto& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(ReportCommand, ABotRunsDataFolderBecomesOnePageAndTheFolderIsLeftAsItWas) {
    ASSERT_EQ(
        run({"--headless", "--autoplay", "--levels", "2", "--seed", "3", "--data-dir", dataDir()}).status, 0);
    const auto before = listing(dataDir());
    const RunResult r = run({"report", "--data-dir", dataDir(), "--out", (m_dir / "r.html").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("written to"), std::string::npos) << r.out;
    EXPECT_EQ(listing(dataDir()), before);
    const std::string page = readWhole(m_dir / "r.html");
    for (const char* part :
         {"<canvas id=\"chart-levels\"", "Level funnel", "Retention", "No revenue was reported."})
        EXPECT_NE(page.find(part), std::string::npos) << part;
}

} // namespace
} // namespace ghost::apptest

/*
 * Checks the HTML report as text and in a real browser. The text tests render hand-built data and
 * search the page for markup that must not be there and for the sentences of empty sections. The
 * browser test goes the whole way: it writes a store, loads it through the queries, renders the
 * page to a file and runs headless Chromium on it, then reads the self-check the page leaves in
 * its DOM. It is skipped when no Chromium is found.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "services/report/ReportPage.h"
#include "services/report/ReportQueries.h"
#include "services/report/SqliteSource.h"
#include "testing/TempDir.h"
#include "tests/services/ReportFixture.h"

// POSIX leaves this declaration to the program. It stands outside the namespaces, since inside one
// it would name a different variable.
extern char** environ;

namespace ghost::report {
namespace {

// Counts matches that do not overlap, with case respected: "aa" is found twice in "aaaa". part
// must not be empty, or the search would stay in one place forever.
size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A file that cannot be opened gives an empty text, which suits its use in failure messages.
std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts markup into each kind of text that comes from a store: the source, a level, a placement and
// a shop item. The shop item also has bytes that are not valid UTF-8, which render() has to get
// through.
ReportData hostileData() {
    ReportData data;
    data.source = "store <b>x</b>";
    data.totals = {3, 1, 1, 0, 1000};
    data.days.push_back({0, 1, 1, 1, 0, 1000});
    ReportData::Level level;
    level.level = "</script><script>alert(1)</script>";
    level.starts = 1;
    data.levels.push_back(level);
    data.placements.push_back({"<img src=x onerror=alert(1)>", 1, 0});
    data.shop.push_back({"\xff\xfe broken & <utf-8>", 1, 1, 10});
    return data;
}

TEST(ReportPageTest, StoreTextCannotOpenATagOrEndAScript) {
    const std::string page = ReportPage::render(hostileData(), "/* chart */");
    // Exactly the page's own four script elements end: the error catcher, the library, the
    // figures and the page script.
    EXPECT_EQ(countOf(page, "</script"), 4u);
    EXPECT_EQ(countOf(page, "<img"), 0u);
    EXPECT_EQ(countOf(page, "<b>"), 0u);
    // The placement is still shown, as escaped text; it is not dropped.
    EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    // Inside a script element HTML entities are not decoded, so the level needs JSON escapes
    // instead: the browser's HTML parser sees no tag, and the script gets the original characters
    // back.
    EXPECT_NE(page.find("\\u003c/script\\u003e"), std::string::npos) << "the level reaches the chart as JSON";
}

TEST(ReportPageTest, AChartLibraryThatCouldEndItsScriptIsRefused) {
    testing::TempDir dir;
    // In capitals because HTML ends a script element whatever the case of its end tag.
    dir.write("chart.js", "var x = '</SCRIPT>';");
    ::setenv("GHOST_CHART_JS", (dir.path() / "chart.js").c_str(), 1);
    std::string error;
    // These checks use EXPECT so that a failure still reaches the unsetenv at the end. The
    // variable belongs to the whole process and would otherwise change which library later tests
    // load.
    EXPECT_FALSE(ReportPage::loadChartScript(error));
    EXPECT_NE(error.find("would end its script"), std::string::npos) << error;
    ::setenv("GHOST_CHART_JS", (dir.path() / "absent.js").c_str(), 1);
    EXPECT_FALSE(ReportPage::loadChartScript(error));
    EXPECT_NE(error.find("GHOST_CHART_JS"), std::string::npos) << error;
    ::unsetenv("GHOST_CHART_JS");
}

TEST(ReportPageTest, AnEmptyReportSaysSoInEverySection) {
    const std::string page = ReportPage::render(ReportData(), "");
    EXPECT_NE(page.find("No events in this period"), std::string::npos);
    EXPECT_NE(page.find("No level events"), std::string::npos);
    EXPECT_NE(page.find("No revenue was reported."), std::string::npos);
    EXPECT_NE(page.find("No purchases were reported."), std::string::npos);
    EXPECT_EQ(countOf(page, "<canvas"), 0u);
}

// The setting wins over PATH and is not checked here, so a wrong path makes the browser test fail
// instead of being skipped. An empty setting counts as none. In PATH the first folder with either
// name wins.
std::optional<std::string> findChromium() {
    if (const char* setting = std::getenv("GHOST_CHROMIUM"); setting && *setting) return std::string(setting);
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        for (const char* name : {"chromium", "chromium-browser"})
            if (::access((std::filesystem::path(folder) / name).c_str(), X_OK) == 0)
                return (std::filesystem::path(folder) / name).string();
    return std::nullopt;
}

/// Runs a program to its end with its output in files; its exit status.
int runProgram(std::vector<std::string> args, const std::filesystem::path& out,
               const std::filesystem::path& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    // The pointers lead into args, which was taken by value and stays unchanged until the program
    // has started. The list has to end with a null pointer.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Does not search PATH, so the first argument must be a path to the program.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error instead of setting errno. A program ended by a signal gives -1
    // as well, so 0 means a normal, successful end.
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The log goes to stderr, which runProgram() keeps in a file; the test searches that file for
// script errors. Each run gets a profile folder of its own, so two runs share no state.
std::vector<std::string> chromiumArgs(const std::string& chromium, const std::filesystem::path& profile) {
    std::vector<std::string> args = {chromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + profile.string(),
                                     "--enable-logging=stderr",
                                     "--v=0"};
    // The browser's sandbox refuses to start as root; as anyone else it stays on.
    if (::geteuid() == 0) args.emplace_back("--no-sandbox");
    return args;
}

TEST(ReportBrowserTest, TheHandMadeReportLoadsWithoutErrorAndDrawsEveryChart) {
    const auto chromium = findChromium();
    if (!chromium)
        GTEST_SKIP() << "chromium not found on PATH (install it with scripts/install-deps test, or set "
                        "GHOST_CHROMIUM)";
    testing::TempDir dir;
    ASSERT_TRUE(reporttest::writeCollectorStore(dir.path() / "store.db", reporttest::handMadeEvents()));
    std::string error;
    auto source = SqliteSource::open(dir.path() / "store.db", "local", error);
    ASSERT_NE(source, nullptr) << error;
    ReportData data;
    ASSERT_TRUE(ReportQueries::load(*source, {}, data, error)) << error;
    const auto chart = ReportPage::loadChartScript(error);
    ASSERT_TRUE(chart) << error;
    const auto page = dir.path() / "report.html";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the browser opens it.
    std::ofstream(page) << ReportPage::render(data, *chart);

    auto dump = chromiumArgs(*chromium, dir.path() / "profile-dom");
    // The time budget lets the page's timers run ahead before the DOM is printed, so the output
    // shows the page after its scripts have worked.
    dump.insert(dump.end(), {"--virtual-time-budget=10000", "--dump-dom", "file://" + page.string()});
    ASSERT_EQ(runProgram(dump, dir.path() / "dom.html", dir.path() / "dom.err"), 0)
        << readWhole(dir.path() / "dom.err");
    const std::string dom = readWhole(dir.path() / "dom.html");
    const size_t open = dom.find("<pre id=\"selfcheck\">");
    ASSERT_NE(open, std::string::npos) << dom.substr(0, 400);
    // 20 is the length of the opening tag searched for above, so check holds just the text between
    // the tags.
    const std::string check = dom.substr(open + 20, dom.find("</pre>", open) - open - 20);

    // Pixel figures by canvas name. A line "canvas chart-players 5321" is cut after its first 7
    // characters and at its last space, which gives "chart-players" and 5321.
    std::map<std::string, long> painted;
    std::stringstream lines(check);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("canvas ", 0) == 0)
            painted[line.substr(7, line.rfind(' ') - 7)] = std::stol(line.substr(line.rfind(' ') + 1));
    EXPECT_NE(check.find("errors 0"), std::string::npos) << check;
    for (const char* id : {"chart-players", "chart-playtime", "chart-retention", "chart-levels", "chart-ads",
                           "chart-revenue", "chart-shop"}) {
        // Looked up with count first, because painted[id] would add a missing chart with 0 and
        // hide that it is absent.
        ASSERT_EQ(painted.count(id), 1u) << id << " is missing:\n" << check;
        EXPECT_GT(painted[id], 1000) << id << " drew nothing";
    }
    EXPECT_EQ(countOf(readWhole(dir.path() / "dom.err"), "Uncaught"), 0u)
        << readWhole(dir.path() / "dom.err");

    // Goes to the build folder and not to the temporary one, so the picture is still there to look
    // at after the test.
    const std::filesystem::path shot = std::filesystem::path(GHOST_BINARY_DIR) / "report-fixture.png";
    auto picture = chromiumArgs(*chromium, dir.path() / "profile-shot");
    picture.insert(picture.end(),
                   {"--virtual-time-budget=10000", "--hide-scrollbars", "--window-size=1200,2400",
                    "--screenshot=" + shot.string(), "file://" + page.string()});
    ASSERT_EQ(runProgram(picture, dir.path() / "shot.out", dir.path() / "shot.err"), 0)
        << readWhole(dir.path() / "shot.err");
    // file_size throws when no picture was written, which fails the test too.
    EXPECT_GT(std::filesystem::file_size(shot), 20'000u) << "the screenshot " << shot << " looks empty";
}

} // namespace
} // namespace ghost::report

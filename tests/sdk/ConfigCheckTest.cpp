/*
 * Checks ConfigCheck, which examines the text of the global and the advertising configuration.
 * Hard faults come back from check() and milder mistakes from warnings(), each with a place,
 * usually a JSON pointer, and a message. Most tests are tables of small texts with one mistake
 * each, built from a valid configuration by adcfg() and place(). Others run the shipped files
 * through the same checks, compare the two files with each other, and cover how a file's kind is
 * found.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "engine/Application.h"
#include "sdk/ConfigCheck.h"

namespace {

using Tarn::ConfigCheck;
using Tarn::ConfigKind;

// Gives one line per problem, "place: message", and an empty text for none. It explains failed
// checks, and one test also searches it for a key that must not appear.
std::string describe(const std::vector<Tarn::ConfigProblem>& problems) {
    std::string out;
    for (const auto& p : problems)
        out += p.place + ": " + p.message + "\n";
    return out;
}

// Reads the files from the source tree, so an edit that breaks a shipped configuration fails here.
TEST(ConfigCheck, TheShippedConfigurationsAreTakenWhole) {
    const std::filesystem::path assets = std::filesystem::path(GHOST_SOURCE_DIR) / "assets";
    for (const char* name : {"gbcfg.json", "adcfg.json"}) {
        SCOPED_TRACE(name);
        const auto text = ghost::readTextFile(assets / name);
        // Must stop the test, since the lines below dereference text. It also ends the loop, so a
        // missing first file leaves the second unchecked.
        ASSERT_TRUE(text);
        const auto problems = ConfigCheck::check(ConfigCheck::kindOf(assets / name, *text), *text);
        EXPECT_TRUE(problems.empty()) << describe(problems);
    }
}

/// A valid advertising configuration with one piece replaced.
std::string adcfg(const std::string& vendors, const std::string& places) {
    // Joins raw text without parsing it, so broken pieces get through unchanged and callers write
    // the commas between entries themselves. VENDORS + ",3" puts the number 3 at index 2, which is
    // where "/vendorList/2" comes from.
    return R"({"vendorList":[)" + vendors + R"(],"placeList":[)" + places + "]}";
}
// Admob has index 0 and TopOn index 1. A TopOn app id must hold the id and the app key with "|"
// between them; "t" alone is refused.
const std::string VENDORS = R"({"name":"Admob","appid":"a"},{"name":"TopOn","appid":"t|k"})";
// The extra text replaces the default keys instead of adding to them, and is given without a comma
// at either end. Passing only "launchTime":0 is thus how a case leaves out "show", and empty ads
// give an empty "adList".
std::string place(const std::string& name, const std::string& ads,
                  const std::string& extra = R"("launchTime":0,"show":true)") {
    return R"({"name":")" + name + R"(","type":"Interstitial","playModel":"Rotate",)" + extra +
           R"(,"adList":[)" + ads + "]}";
}
const std::string AD = R"({"source":"Admob","adid":"u1","loadSecond":3600,"showTimes":1})";

// One faulty text and the single problem it must cause.
struct BrokenCase {
    const char* name;
    ConfigKind kind;
    // Owns its text because many cases assemble it at run time with adcfg() and place(); the other
    // text fields point to literals.
    std::string text;
    const char* place;   ///< where the one problem is reported
    const char* message; ///< a piece of its message
};

TEST(ConfigCheck, EachBrokenCaseIsReportedAtItsPlace) {
    const std::array cases = {
        BrokenCase{"not JSON", ConfigKind::Global, "{\n  \"appname\": \"Ghost\",,\n}", "line 2, column 22",
                   "not valid JSON"},
        BrokenCase{"empty", ConfigKind::Advertising, "  \n", "/", "empty"},
        BrokenCase{"not an object", ConfigKind::Global, "[1,2]", "/", "not a JSON object"},
        BrokenCase{"text key of the wrong type", ConfigKind::Global, R"({"channel":7})", "/channel",
                   "not a string"},
        BrokenCase{"flag of the wrong type", ConfigKind::Global, R"({"debug":"yes"})", "/debug",
                   "not true or false"},
        BrokenCase{"pacing value with a fraction", ConfigKind::Global,
                   R"({"advertparam_levelend_it_levelinterval":2.5})",
                   "/advertparam_levelend_it_levelinterval", "not a whole number"},
        BrokenCase{"pacing text that is no number", ConfigKind::Global,
                   R"({"advertparam_levelend_it_lowerlevel":"two"})", "/advertparam_levelend_it_lowerlevel",
                   "not a whole number"},
        BrokenCase{"no vendor list", ConfigKind::Advertising, R"({"placeList":[]})", "/",
                   "\"vendorList\" is missing"},
        BrokenCase{"place list not an array", ConfigKind::Advertising, R"({"vendorList":[],"placeList":{}})",
                   "/placeList", "not an array"},
        BrokenCase{"vendor not an object", ConfigKind::Advertising, adcfg(VENDORS + ",3", place("p", AD)),
                   "/vendorList/2", "not an object"},
        BrokenCase{"unknown vendor", ConfigKind::Advertising,
                   adcfg(VENDORS + R"(,{"name":"GDT","appid":"g"})", place("p", AD)), "/vendorList/2/name",
                   "unknown ad source"},
        BrokenCase{"TopOn app id without its key", ConfigKind::Advertising,
                   adcfg(R"({"name":"Admob","appid":"a"},{"name":"TopOn","appid":"t"})", place("p", AD)),
                   "/vendorList/1/appid", "app key is missing"},
        BrokenCase{
            "unknown ad type", ConfigKind::Advertising,
            adcfg(VENDORS, R"({"name":"p","type":"Popup","launchTime":0,"show":true,"adList":[)" + AD + "]}"),
            "/placeList/0/type", "unknown ad type"},
        BrokenCase{"placement without ads", ConfigKind::Advertising, adcfg(VENDORS, place("p", "")),
                   "/placeList/0", "has no ads"},
        BrokenCase{"duplicate placement names", ConfigKind::Advertising,
                   adcfg(VENDORS, place("p", AD) + "," + place("p", AD)), "/placeList/1/name",
                   "duplicate placement name"},
        BrokenCase{"launch time not an integer", ConfigKind::Advertising,
                   adcfg(VENDORS, place("p", AD, R"("launchTime":"0","show":true)")),
                   "/placeList/0/launchTime", "not a whole number"},
        BrokenCase{"show missing", ConfigKind::Advertising,
                   adcfg(VENDORS, place("p", AD, R"("launchTime":0)")), "/placeList/0",
                   "\"show\" is missing"},
        BrokenCase{
            "unknown ad source", ConfigKind::Advertising,
            adcfg(VENDORS, place("p", R"({"source":"Vungle","adid":"u","loadSecond":0,"showTimes":0})")),
            "/placeList/0/adList/0/source", "unknown ad source"},
        BrokenCase{"source without its vendor", ConfigKind::Advertising,
                   adcfg(R"({"name":"Admob","appid":"a"})",
                         place("p", R"({"source":"TopOn","adid":"u","loadSecond":0,"showTimes":0})")),
                   "/placeList/0/adList/0/source", "not in \"vendorList\""},
        BrokenCase{
            "show times not an integer", ConfigKind::Advertising,
            adcfg(VENDORS, place("p", R"({"source":"Admob","adid":"u","loadSecond":0,"showTimes":true})")),
            "/placeList/0/adList/0/showTimes", "not a whole number"},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure, which would otherwise show only the shared lines of
        // this loop.
        SCOPED_TRACE(c.name);
        const auto problems = ConfigCheck::check(c.kind, c.text);
        // Exactly one, so a fault must not draw further complaints after it. Stopping here also
        // keeps problems[0] from being read out of an empty list, at the price of skipping the
        // remaining cases.
        ASSERT_EQ(problems.size(), 1u) << describe(problems);
        EXPECT_EQ(problems[0].place, c.place);
        // Looks for a piece of the message, so the wording around it may change without breaking
        // the test.
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
    }
}

// Puts several faults into the vendor and the placements at once. A checker that stopped at the
// first would report 1 problem instead of 5.
TEST(ConfigCheck, EveryProblemOfAFileIsReportedAndNoAppKeyIsQuoted) {
    const std::string text =
        adcfg(R"({"name":"TopOn","appid":"only-the-secret-half"})",
              R"({"name":"a","launchTime":"x","show":1,"adList":[]},{"name":"","launchTime":0,"show":true})");
    const auto problems = ConfigCheck::checkAdvertising(text);
    EXPECT_EQ(problems.size(), 5u) << describe(problems);
    // This app id has no "|", so the whole text may be the key half. It must not be quoted in a
    // place or in a message, and describe() holds both.
    EXPECT_EQ(describe(problems).find("only-the-secret-half"), std::string::npos);
}

// The counterpart of the broken cases: forms that look unusual but must pass.
TEST(ConfigCheck, PacingValuesAsTextAndValidVariantsPass) {
    // A pacing value may be text with spaces and a plus sign around the number, whereas "two" and
    // 2.5 are refused above.
    EXPECT_TRUE(
        ConfigCheck::checkGlobal(R"({"advertparam_levelend_it_levelinterval":" +3 ","debug":true})").empty());
    // The global configuration has no required key; an advertising one needs at least its lists.
    EXPECT_TRUE(ConfigCheck::checkGlobal("{}").empty());
    // Two placements may use the same ads, as long as their names differ.
    EXPECT_TRUE(ConfigCheck::checkAdvertising(adcfg(VENDORS, place("p", AD) + "," + place("q", AD))).empty());
}

// Has the fields of BrokenCase, but its text must pass check() and draw exactly one entry from
// warnings().
struct WarningCase {
    const char* name;
    ConfigKind kind;
    std::string text;
    const char* place;   ///< where the one warning is reported
    const char* message; ///< a piece of its message
};

// These mistakes leave the file usable, so they must never turn into problems that would refuse
// it.
TEST(ConfigCheck, CommonMistakesAreWarnedAboutButTaken) {
    // A misspelt key is reported at the key as written, not at the one meant. In the "loadSeconds"
    // case the right key is present too, and the stray one is still reported. A negative pacing
    // value given as text is read as a number first, hence "(-2)" in the message.
    const std::array cases = {
        WarningCase{"near-miss global key", ConfigKind::Global, R"({"chanel":"desktop"})", "/chanel",
                    "did you mean \"channel\""},
        WarningCase{"near-miss pacing prefix", ConfigKind::Global,
                    R"({"advertparm_levelend_it_levelinterval":2})", "/advertparm_levelend_it_levelinterval",
                    "begin with \"advertparam_\""},
        WarningCase{"pacing key of no form that is read", ConfigKind::Global,
                    R"({"advertparam_levelend_it_levelintervall":2})",
                    "/advertparam_levelend_it_levelintervall", "is never read"},
        WarningCase{"negative pacing value", ConfigKind::Global,
                    R"({"advertparam_levelend_it_lowerlevel":"-2"})", "/advertparam_levelend_it_lowerlevel",
                    "is negative (-2)"},
        WarningCase{"empty app id", ConfigKind::Advertising,
                    adcfg(R"({"name":"Admob","appid":""},{"name":"TopOn","appid":"t|k"})", place("p", AD)),
                    "/vendorList/0/appid", "app id is empty"},
        WarningCase{
            "empty ad unit id", ConfigKind::Advertising,
            adcfg(VENDORS, place("p", R"({"source":"Admob","adid":"","loadSecond":0,"showTimes":0})")),
            "/placeList/0/adList/0/adid", "ad unit id is empty"},
        WarningCase{"near-miss ad key", ConfigKind::Advertising,
                    adcfg(VENDORS, place("p", R"({"source":"Admob","adid":"u","loadSecond":0,"showTimes":0,
                                                  "loadSeconds":60})")),
                    "/placeList/0/adList/0/loadSeconds", "did you mean \"loadSecond\""},
        WarningCase{"near-miss placement key", ConfigKind::Advertising,
                    adcfg(VENDORS, place("p", AD, R"("launchTime":0,"show":true,"playmodel":"Random")")),
                    "/placeList/0/playmodel", "did you mean \"playModel\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ConfigCheck::check(c.kind, c.text).empty())
            << describe(ConfigCheck::check(c.kind, c.text));
        const auto warnings = ConfigCheck::warnings(c.kind, c.text);
        // One warning and no more also shows that the shared pieces, VENDORS, AD and the defaults
        // of place(), cause none themselves.
        ASSERT_EQ(warnings.size(), 1u) << describe(warnings);
        EXPECT_EQ(warnings[0].place, c.place);
        EXPECT_NE(warnings[0].message.find(c.message), std::string::npos) << warnings[0].message;
    }
}

// Covers mistakes that neither file shows alone: a placement the game asks for but the file lacks,
// and pacing keys for a placement that does not exist.
TEST(ConfigCheck, TheTwoFilesAreComparedWithEachOtherAndWithWhatTheGameAsksFor) {
    const std::string ads = adcfg(VENDORS, place("levelend_it", AD));
    // Two names are asked for and the file has only "levelend_it", so one is reported.
    const auto missing = ConfigCheck::missingPlacements(ads, {"levelend_it", "gethint_rv"});
    ASSERT_EQ(missing.size(), 1u) << describe(missing);
    EXPECT_NE(missing[0].message.find("\"gethint_rv\" is asked for"), std::string::npos);

    // The placement's name sits inside the key: "advertparam_levelend_rv_lowerlevel" belongs to
    // "levelend_rv", which is not in ads. The other key finds "levelend_it" and draws nothing.
    const auto pacing = ConfigCheck::pacingWithoutPlacement(
        R"({"advertparam_levelend_it_lowerlevel":2,"advertparam_levelend_rv_lowerlevel":2})", ads);
    ASSERT_EQ(pacing.size(), 1u) << describe(pacing);
    EXPECT_EQ(pacing[0].place, "/advertparam_levelend_rv_lowerlevel");

    const std::filesystem::path assets = std::filesystem::path(GHOST_SOURCE_DIR) / "assets";
    const auto global = ghost::readTextFile(assets / "gbcfg.json");
    const auto shipped = ghost::readTextFile(assets / "adcfg.json");
    // Both files must be there before they are dereferenced below.
    ASSERT_TRUE(global && shipped);
    EXPECT_TRUE(ConfigCheck::warnings(ConfigKind::Global, *global).empty());
    EXPECT_TRUE(ConfigCheck::warnings(ConfigKind::Advertising, *shipped).empty());
    EXPECT_TRUE(ConfigCheck::pacingWithoutPlacement(*global, *shipped).empty());
    // Renaming or dropping one of these three placements in the shipped file fails here.
    EXPECT_TRUE(
        ConfigCheck::missingPlacements(*shipped, {"levelend_it", "banner_position", "gethint_rv"}).empty());
}

// The order matters: a known file name decides first, and the content is looked at only for other
// names.
TEST(ConfigCheck, KindIsToldByNameThenByContent) {
    EXPECT_EQ(ConfigCheck::kindOf("x/adcfg.json", "{}"), ConfigKind::Advertising);
    // The content looks like advertising, yet the name wins. The ".remote" in the middle does not
    // keep the name from being recognised.
    EXPECT_EQ(ConfigCheck::kindOf("gbcfg.remote.json", R"({"placeList":[]})"), ConfigKind::Global);
    EXPECT_EQ(ConfigCheck::kindOf("live.json", R"({"placeList":[]})"), ConfigKind::Advertising);
    // Content that cannot be parsed counts as global instead of failing; check() can then report
    // it as invalid.
    EXPECT_EQ(ConfigCheck::kindOf("live.json", "not json"), ConfigKind::Global);
}

} // namespace

namespace {

// The mediation layer's opt-in keys: each bad value is refused at its JSON pointer, and
// good values (and their absence) are taken whole.
TEST(ConfigCheck, TheMediationKeysAreKnownAndBadValuesAreRefusedAtTheirPointer) {
    // Passed as extra, a text replaces the defaults of place(), so the two required keys are
    // repeated in front of each new one. Without them, a case would report a missing key as well
    // and break the count of one.
    const std::string ok = R"("launchTime":0,"show":true)";
    // Caps are stricter than pacing values: a negative number is refused here but only warned
    // about there, and a number given as text, such as "5", is not taken at all.
    const std::array cases = {
        BrokenCase{"revenue flag text", ConfigKind::Global, R"({"report_ad_revenue":"yes"})",
                   "/report_ad_revenue", "not true or false"},
        BrokenCase{"retry number", ConfigKind::Advertising,
                   adcfg(VENDORS, place("p", AD, ok + R"(,"retry":1)")), "/placeList/0/retry",
                   "not true or false"},
        BrokenCase{"caps not an object", ConfigKind::Advertising,
                   adcfg(VENDORS, place("p", AD, ok + R"(,"caps":[3])")), "/placeList/0/caps",
                   "not an object"},
        BrokenCase{"negative session cap", ConfigKind::Advertising,
                   adcfg(VENDORS, place("p", AD, ok + R"(,"caps":{"session":-2})")),
                   "/placeList/0/caps/session", "negative (-2)"},
        BrokenCase{"day cap text", ConfigKind::Advertising,
                   adcfg(VENDORS, place("p", AD, ok + R"(,"caps":{"day":"5"})")), "/placeList/0/caps/day",
                   "not a whole number"},
        BrokenCase{"day cap fraction", ConfigKind::Advertising,
                   adcfg(VENDORS, place("p", AD, ok + R"(,"caps":{"day":1.5})")), "/placeList/0/caps/day",
                   "not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problems = ConfigCheck::check(c.kind, c.text);
        ASSERT_EQ(problems.size(), 1u) << describe(problems);
        EXPECT_EQ(problems[0].place, c.place);
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
    }
    // A day cap of 0 is valid; only numbers below zero are refused.
    const std::string good =
        adcfg(VENDORS, place("p", AD, ok + R"(,"retry":true,"caps":{"session":3,"day":0})"));
    EXPECT_TRUE(ConfigCheck::check(ConfigKind::Advertising, good).empty());
    EXPECT_TRUE(ConfigCheck::warnings(ConfigKind::Advertising, good).empty())
        << describe(ConfigCheck::warnings(ConfigKind::Advertising, good));
    EXPECT_TRUE(ConfigCheck::check(ConfigKind::Global, R"({"report_ad_revenue":true})").empty());
    EXPECT_TRUE(ConfigCheck::warnings(ConfigKind::Global, R"({"report_ad_revenue":true})").empty());
    // A near miss of a new key is a warning, as for the older keys.
    const auto warned = ConfigCheck::warnings(
        ConfigKind::Advertising, adcfg(VENDORS, place("p", AD, ok + R"(,"retyr":true,"caps":{"sesion":1})")));
    // One placement holds two misspelt keys at different depths, and each is reported at its own
    // pointer, the inner one below "caps".
    ASSERT_EQ(warned.size(), 2u) << describe(warned);
    EXPECT_EQ(warned[0].place, "/placeList/0/retyr");
    EXPECT_EQ(warned[1].place, "/placeList/0/caps/sesion");
    // Uses at(0) because an empty list then throws and fails the test, where [0] would be
    // undefined behaviour.
    EXPECT_EQ(ConfigCheck::warnings(ConfigKind::Global, R"({"report_ad_revenu":true})").at(0).place,
              "/report_ad_revenu");
}

} // namespace

/*
 * Checks the text of the global and advertising configurations and returns what is wrong as pairs
 * of place and message, without changing anything. checkGlobal and checkAdvertising report broken
 * structure and bad values; warnings reports keys and values that have the right shape but would
 * do nothing useful, and stays silent on text that does not parse to an object. missingPlacements
 * and pacingWithoutPlacement compare a configuration with the asked placements or with the other
 * configuration. Each call gathers its findings in a Checker of its own, so calls share no state.
 * The place is mostly a JSON pointer, and a line and column for syntax errors.
 */
#include "sdk/ConfigCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <set>

#include "engine/Json.h"
#include "sdk/TarnTypes.h"

namespace Tarn {

namespace {

// Names are compared exactly, case included: "admob" is an unknown source.
constexpr std::array KNOWN_SOURCES = {"Admob", "TopOn", "Unity"};
constexpr std::array KNOWN_TYPES = {"Splash", "Banner", "Interstitial", "RewardVideo", "FullVideo"};
constexpr std::array KNOWN_PLAY_MODELS = {"Priority", "Rotate", "Random"};
constexpr std::array KNOWN_BANNER_POSITIONS = {"TopCenter", "BottomCenter"};
// These global keys are optional; checkGlobal objects only when one is present with the wrong
// type.
constexpr std::array GLOBAL_TEXT_KEYS = {"appname", "appdesc", "channel", "base_application_id"};
constexpr std::array GLOBAL_FLAG_KEYS = {"debug", "uselocal", "report_ad_revenue", "consent_required",
                                         "child_directed"};
// Without the underscore on purpose of matching: checkGlobal tests the value of any key with this
// start, while pacingPlacement adds "_" before it looks for a placement.
constexpr std::string_view ADVERTPARAM_PREFIX = "advertparam";
constexpr std::array PACING_SUFFIXES = {"_lowerlevel", "_levelinterval", "_levelcoolingtime"};
// VENDOR_KEYS, PLACE_KEYS and AD_KEYS serve the spelling warnings. A key that checkVendors,
// checkPlaces or checkController starts to read belongs here too, or a correct use of it may be
// reported as a misspelling.
constexpr std::array VENDOR_KEYS = {"name", "appid", "notinit"};
constexpr std::array PLACE_KEYS = {"name", "type",   "playModel", "launchTime",
                                   "show", "adList", "retry",     "caps"};
constexpr std::array CAP_KEYS = {"session", "day"};
constexpr std::array AD_KEYS = {"source", "adid", "loadSecond", "showTimes", "bannerPosition"};
/// Two edits or fewer make a near miss; shorter keys would match too much by chance.
constexpr size_t NEAR_MISS_EDITS = 2;
constexpr size_t NEAR_MISS_MIN_LENGTH = 4;

// The value is a std::string, so == compares the characters and not the pointers.
template <size_t N> bool isOneOf(const std::string& value, const std::array<const char*, N>& names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return value == n; });
}

template <size_t N> std::string listOf(const std::array<const char*, N>& names) {
    std::string out;
    for (const char* n : names)
        out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

// The unsigned case must come first: nlohmann also counts unsigned numbers as integers, and
// 18446744073709551615 read as int64_t would turn into -1 and pass. Fractions fail, even 3.0, as
// they are stored as floats.
bool isInt32(const Json& value) {
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    if (!value.is_number_integer()) return false;
    const auto v = value.get<int64_t>();
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Escapes a key for use in a JSON pointer, where "/" parts the steps: "a/b~c" becomes "a~1b~0c".
// One pass over the input means that an added "~" is not escaped again.
std::string pointerEscape(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Counts the insertions, deletions and replacements that turn a into b, keeping one row of the
// usual table. After step i, row[j] is the distance from the first i characters of a to the first
// j of b. For "ab" and "b" the row goes from 0 1 to 1 1 to 2 1, so the answer is 1.
size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is needed as the diagonal of the next column, so it is saved before
            // it is overwritten.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

/// The known name a key most likely meant, when it is not one itself.
template <size_t N>
std::optional<std::string> nearMiss(std::string_view key, const std::array<const char*, N>& known) {
    if (key.size() < NEAR_MISS_MIN_LENGTH) return std::nullopt;
    // An exact match must be ruled out over the whole list first; otherwise a correct key would
    // match itself with 0 edits and be reported as unknown.
    for (const char* name : known)
        if (key == name) return std::nullopt;
    // The first name within the limit wins, in list order, even if a later one is closer.
    // "playmodel" is one edit from "playModel".
    for (const char* name : known)
        if (editDistance(key, name) <= NEAR_MISS_EDITS) return std::string(name);
    return std::nullopt;
}

// Collects problems in the order they are found; a problem does not stop the check, and the
// callers decide what to skip. expectString answers true only for a key that is present and a
// string, which is what callers rely on before they read the value.
class Checker {
public:
    std::vector<ConfigProblem> problems;

    // The root is passed around as an empty string, so that at + "/" + key gives "/debug" there.
    // Used alone it would be blank, hence the "/".
    void add(std::string place, std::string message) {
        problems.push_back({place.empty() ? "/" : std::move(place), std::move(message)});
    }

    // Reports only keys that look like a misspelling of a known one. Other unknown keys pass
    // without a word.
    template <size_t N>
    void nearMissKeys(const Json& object, const std::string& at, const std::array<const char*, N>& known) {
        for (const auto& [key, value] : object.items())
            if (const auto meant = nearMiss(key, known))
                add(at + "/" + pointerEscape(key),
                    "unknown key \"" + key + "\" is never read; did you mean \"" + *meant + "\"?");
    }

    /// The parsed object, or none after reporting why there is none.
    std::optional<Json> parseObject(std::string_view text) {
        // Blank text gets its own message, before the parser would call it a syntax error.
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
            add("/", "the configuration is empty");
            return std::nullopt;
        }
        // A refusal comes with its own reason and is tested before the value is looked at; a
        // syntax error shows as a discarded value further down.
        ghost::JsonResult checked = ghost::parseJsonChecked(text);
        if (checked.refused()) {
            add("/", "the configuration is " + checked.refusal);
            return std::nullopt;
        }
        Json parsed = std::move(checked.value);
        if (parsed.is_discarded()) {
            add(positionOfSyntaxError(text), "not valid JSON");
            return std::nullopt;
        }
        if (!parsed.is_object()) {
            add("/", "the configuration is not a JSON object");
            return std::nullopt;
        }
        return parsed;
    }

    // A missing key is reported at the object that lacks it ("/vendorList/0"), a wrong type at the
    // key itself ("/vendorList/0/name"). An optional key that is absent also gives false, but no
    // problem.
    bool expectString(const Json& object, const char* key, const std::string& at, bool required) {
        const auto it = object.find(key);
        if (it == object.end()) {
            if (required) add(at, std::string("\"") + key + "\" is missing");
            return false;
        }
        if (!it->is_string()) {
            add(at + "/" + key, std::string("\"") + key + "\" is not a string");
            return false;
        }
        return true;
    }

    // Only true and false pass; 0, 1 and "true" are reported.
    void expectBool(const Json& object, const char* key, const std::string& at, bool required) {
        const auto it = object.find(key);
        if (it == object.end()) {
            if (required) add(at, std::string("\"") + key + "\" is missing");
        } else if (!it->is_boolean()) {
            add(at + "/" + key, std::string("\"") + key + "\" is not true or false");
        }
    }

    // There is no optional form: an absent key is a problem here.
    void expectInt(const Json& object, const char* key, const std::string& at) {
        const auto it = object.find(key);
        if (it == object.end())
            add(at, std::string("\"") + key + "\" is missing");
        else if (!isInt32(*it))
            add(at + "/" + key, std::string("\"") + key + "\" is not a whole number of 32 bits");
    }

private:
    /// nlohmann reports where parsing stopped only through an exception or a SAX handler;
    /// the handler keeps the check free of exceptions.
    struct ErrorPosition : nlohmann::json_sax<Json> {
        // Stays 0 unless parse_error runs. The other handlers throw their values away and return
        // true, which tells the parser to go on.
        size_t position = 0;
        bool null() override { return true; }
        bool boolean(bool /*val*/) override { return true; }
        bool number_integer(number_integer_t /*val*/) override { return true; }
        bool number_unsigned(number_unsigned_t /*val*/) override { return true; }
        bool number_float(number_float_t /*val*/, const string_t& /*s*/) override { return true; }
        bool string(string_t& /*val*/) override { return true; }
        bool binary(binary_t& /*val*/) override { return true; }
        bool start_object(std::size_t /*elements*/) override { return true; }
        bool key(string_t& /*val*/) override { return true; }
        bool end_object() override { return true; }
        bool start_array(std::size_t /*elements*/) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t pos, const std::string& /*last_token*/,
                         const nlohmann::detail::exception& /*ex*/) override {
            // Returning false ends the parse at this first error.
            position = pos;
            return false;
        }
    };

    // Parses the text a second time, just to learn where it breaks; parseObject calls it only
    // after the first parse has failed.
    static std::string positionOfSyntaxError(std::string_view text) {
        ErrorPosition handler;
        // The last two arguments make the parser treat text after the end of the value as an error
        // and skip comments. Without the first of them, such trailing text would never reach
        // parse_error and the position would stay 0.
        Json::sax_parse(text, &handler, nlohmann::detail::input_format_t::json, true, true);
        // The position counts characters read, one past the offending one.
        const size_t offset = std::min(handler.position > 0 ? handler.position - 1 : 0, text.size());
        size_t line = 1;
        size_t column = 1;
        for (size_t i = 0; i < offset; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }
};

// Besides reporting, fills names, which checkController later needs to tell whether an ad's source
// is listed.
void checkVendors(Checker& c, const Json& vendors, std::set<std::string>& names) {
    if (!vendors.is_array()) {
        c.add("/vendorList", "\"vendorList\" is not an array");
        return;
    }
    for (size_t i = 0; i < vendors.size(); ++i) {
        const Json& vendor = vendors[i];
        const std::string at = "/vendorList/" + std::to_string(i);
        if (!vendor.is_object()) {
            c.add(at, "the vendor is not an object");
            continue;
        }
        if (c.expectString(vendor, "name", at, true)) {
            const auto name = vendor["name"].get<std::string>();
            if (!isOneOf(name, KNOWN_SOURCES))
                c.add(at + "/name",
                      "unknown ad source \"" + name + "\" (known: " + listOf(KNOWN_SOURCES) + ")");
            // Unknown names are entered too, so a repeated unknown vendor is also reported as
            // listed twice.
            if (!names.insert(name).second) c.add(at + "/name", "vendor \"" + name + "\" is listed twice");
            if (c.expectString(vendor, "appid", at, true) && name == "TopOn") {
                const auto appid = vendor["appid"].get<std::string>();
                // Both sides of the first bar must hold something: "abc|" has bar 3 and size 4, so
                // 3 + 1 == 4 reports it, and "|key" fails through bar 0.
                const size_t bar = appid.find('|');
                if (bar == std::string::npos || bar == 0 || bar + 1 == appid.size())
                    c.add(at + "/appid", "the TopOn app id is not \"APPID|APPKEY\": the app key is missing");
            }
        } else {
            // The app id is checked even when the name is unusable, so one bad field does not hide
            // the other.
            c.expectString(vendor, "appid", at, true);
        }
        c.expectBool(vendor, "notinit", at, false);
    }
}

// Checks one entry of an adList. type is the placement's type and decides, together with the
// source, whether bannerPosition matters.
void checkController(Checker& c, const Json& entry, const std::string& at, const std::string& type,
                     const std::set<std::string>& vendors) {
    if (!entry.is_object()) {
        c.add(at, "the ad entry is not an object");
        return;
    }
    if (c.expectString(entry, "source", at, true)) {
        const auto source = entry["source"].get<std::string>();
        // An unknown source gets this one message; the vendor list is consulted only for known
        // ones.
        if (!isOneOf(source, KNOWN_SOURCES))
            c.add(at + "/source",
                  "unknown ad source \"" + source + "\" (known: " + listOf(KNOWN_SOURCES) + ")");
        else if (vendors.count(source) == 0)
            c.add(at + "/source", "ad source \"" + source + "\" is not in \"vendorList\"");
        // Only TopOn banners have the position checked, and it may be absent. The order of the
        // conditions matters: expectString reports a wrong type itself, and the value is read as
        // text only after it has said yes.
        if (source == "TopOn" && type == "Banner" && entry.contains("bannerPosition") &&
            c.expectString(entry, "bannerPosition", at, false) &&
            !isOneOf(entry["bannerPosition"].get<std::string>(), KNOWN_BANNER_POSITIONS))
            c.add(at + "/bannerPosition",
                  "\"bannerPosition\" is not one of " + listOf(KNOWN_BANNER_POSITIONS));
    }
    c.expectString(entry, "adid", at, true);
    c.expectInt(entry, "loadSecond", at);
    c.expectInt(entry, "showTimes", at);
}

/// The opt-in keys of a placement (docs/ads.md): "retry" a boolean, "caps" an object of
/// whole numbers from 0.
void checkPlacementOptions(Checker& c, const Json& place, const std::string& at) {
    c.expectBool(place, "retry", at, false);
    const auto caps = place.find("caps");
    // Both options are optional, and so is each cap within "caps".
    if (caps == place.end()) return;
    if (!caps->is_object()) {
        c.add(at + "/caps", "\"caps\" is not an object");
        return;
    }
    for (const char* key : CAP_KEYS) {
        const auto it = caps->find(key);
        if (it == caps->end()) continue;
        const std::string capAt = at + "/caps/" + key;
        // The range test comes first, so the value read below is known to be a whole number. 0
        // passes, -1 is reported as negative.
        if (!isInt32(*it))
            c.add(capAt, std::string("\"") + key + "\" is not a whole number of 32 bits");
        else if (it->get<int64_t>() < 0)
            c.add(capAt,
                  std::string("\"") + key + "\" is negative (" + std::to_string(it->get<int64_t>()) + ")");
    }
}

// Needs the vendor names already collected by checkVendors. Ad entries get places such as
// "/placeList/0/adList/1", counted from 0.
void checkPlaces(Checker& c, const Json& places, const std::set<std::string>& vendors) {
    if (!places.is_array()) {
        c.add("/placeList", "\"placeList\" is not an array");
        return;
    }
    std::set<std::string> names;
    for (size_t i = 0; i < places.size(); ++i) {
        const Json& place = places[i];
        const std::string at = "/placeList/" + std::to_string(i);
        if (!place.is_object()) {
            c.add(at, "the placement is not an object");
            continue;
        }
        if (c.expectString(place, "name", at, true)) {
            const auto name = place["name"].get<std::string>();
            if (name.empty()) {
                c.add(at + "/name", "the placement name is empty: the SDK skips the placement");
                // Nothing else in a placement without a name is checked, because it is skipped as
                // a whole.
                continue;
            }
            // A duplicate is still checked to the end, since its ads are used under the first
            // placement of that name.
            if (!names.insert(name).second)
                c.add(at + "/name", "duplicate placement name \"" + name +
                                        "\": its settings are ignored and its ads join the first one");
        }
        // A type that is missing or not a string counts as Splash, so such a placement with ads
        // also gets the Splash message below.
        std::string type = "Splash";
        if (c.expectString(place, "type", at, false)) {
            type = place["type"].get<std::string>();
            if (!isOneOf(type, KNOWN_TYPES))
                c.add(at + "/type", "unknown ad type \"" + type + "\" (known: " + listOf(KNOWN_TYPES) + ")");
        }
        if (c.expectString(place, "playModel", at, false) &&
            !isOneOf(place["playModel"].get<std::string>(), KNOWN_PLAY_MODELS))
            c.add(at + "/playModel", "unknown play model \"" + place["playModel"].get<std::string>() +
                                         "\" (known: " + listOf(KNOWN_PLAY_MODELS) + ")");
        c.expectInt(place, "launchTime", at);
        c.expectBool(place, "show", at, true);
        checkPlacementOptions(c, place, at);

        const auto adList = place.find("adList");
        // A missing or empty list is reported at the placement, any other kind of value, null
        // included, at "/adList". Either way there are no entries to check.
        if (adList == place.end() || (adList->is_array() && adList->empty())) {
            c.add(at, "the placement has no ads (\"adList\" is missing or empty)");
            continue;
        }
        if (!adList->is_array()) {
            c.add(at + "/adList", "\"adList\" is not an array");
            continue;
        }
        if (type == "Splash")
            c.add(at + "/type", "a Splash placement takes no ads from any source; its \"adList\" is refused");
        for (size_t j = 0; j < adList->size(); ++j)
            checkController(c, (*adList)[j], at + "/adList/" + std::to_string(j), type, vendors);
    }
}

} // namespace

// Reports wrong types and pacing values that are not numbers. Whether a pacing key has a form that
// is read is left to globalWarnings.
std::vector<ConfigProblem> ConfigCheck::checkGlobal(std::string_view text) {
    Checker c;
    const auto config = c.parseObject(text);
    // When the text gives no object, the one problem from parseObject is the whole answer.
    if (!config) return c.problems;
    for (const char* key : GLOBAL_TEXT_KEYS)
        c.expectString(*config, key, "", false);
    for (const char* key : GLOBAL_FLAG_KEYS)
        c.expectBool(*config, key, "", false);
    for (const auto& [key, value] : config->items()) {
        // rfind with position 0 looks only at the start of the key, so this tests for the prefix.
        if (key.rfind(ADVERTPARAM_PREFIX, 0) != 0) continue;
        const std::string at = std::string("/").append(pointerEscape(key));
        // A pacing value may be a number or text: 12, "12" and " +12 " pass, while 12.5, true and
        // "12a" are reported.
        const bool whole = value.is_string() ? ConfigCheck::pacingValue(value.get<std::string>()).has_value()
                                             : isInt32(value);
        if (!whole) c.add(at, "pacing value \"" + key + "\" is not a whole number of 32 bits");
    }
    return c.problems;
}

// Vendors go before placements, as the ads are checked against the vendor names. With no usable
// "vendorList" the set stays empty, and each ad with a known source is reported as not listed too.
std::vector<ConfigProblem> ConfigCheck::checkAdvertising(std::string_view text) {
    Checker c;
    const auto config = c.parseObject(text);
    if (!config) return c.problems;
    std::set<std::string> vendors;
    if (const auto it = config->find("vendorList"); it == config->end())
        c.add("/", "\"vendorList\" is missing");
    else
        checkVendors(c, *it, vendors);
    if (const auto it = config->find("placeList"); it == config->end())
        c.add("/", "\"placeList\" is missing");
    else
        checkPlaces(c, *it, vendors);
    return c.problems;
}

std::vector<ConfigProblem> ConfigCheck::check(ConfigKind kind, std::string_view text) {
    return kind == ConfigKind::Global ? checkGlobal(text) : checkAdvertising(text);
}

namespace {

/// The placement a pacing key names, when it has one of the forms that are read.
std::optional<std::string> pacingPlacement(const std::string& key) {
    const std::string prefix = std::string(ADVERTPARAM_PREFIX) + "_";
    if (key.rfind(prefix, 0) != 0) return std::nullopt;
    for (const char* suffix : PACING_SUFFIXES) {
        const std::string_view s(suffix);
        // The size must be greater, not equal, so the placement has at least one character. For
        // "advertparam_home_lowerlevel" that is 27 > 12 + 11, and the 27 - 12 - 11 = 4 characters
        // from position 12 are "home". Only the two ends are cut, so a placement name may contain
        // underscores.
        if (key.size() > prefix.size() + s.size() && key.compare(key.size() - s.size(), s.size(), s) == 0)
            return key.substr(prefix.size(), key.size() - prefix.size() - s.size());
    }
    return std::nullopt;
}

void globalWarnings(Checker& c, const Json& config) {
    constexpr std::array KNOWN_GLOBAL_KEYS = {
        "appname", "appdesc", "channel", "base_application_id", "debug", "uselocal", "report_ad_revenue"};
    for (const auto& [key, value] : config.items()) {
        const std::string at = std::string("/").append(pointerEscape(key));
        if (key.rfind(ADVERTPARAM_PREFIX, 0) != 0) {
            // The part before the first underscore, or the whole key without one. It catches a
            // misspelled prefix: "advertparm_home_lowerlevel" is far from the known keys as a
            // whole, but its head is one edit from "advertparam".
            const std::string head = key.substr(0, key.find('_'));
            if (const auto meant = nearMiss(key, KNOWN_GLOBAL_KEYS))
                c.add(at, "unknown key \"" + key + "\" is never read; did you mean \"" + *meant + "\"?");
            else if (head.size() >= NEAR_MISS_MIN_LENGTH &&
                     editDistance(head, ADVERTPARAM_PREFIX) <= NEAR_MISS_EDITS)
                c.add(at,
                      "key \"" + key + "\" is never read as pacing: pacing keys begin with \"advertparam_\"");
            continue;
        }
        // A key that is not read gets this warning alone; its value does not matter then.
        if (!pacingPlacement(key)) {
            c.add(at, "pacing key \"" + key +
                          "\" is never read: the forms read are advertparam_<placement>_lowerlevel, "
                          "_levelinterval and _levelcoolingtime");
            continue;
        }
        // Stays empty for a value that is no 32-bit number, which checkGlobal reports; only the
        // sign is judged here.
        const auto number = value.is_string() ? ConfigCheck::pacingValue(value.get<std::string>())
                            : isInt32(value)  ? std::optional<int32_t>(value.get<int32_t>())
                                              : std::nullopt;
        if (number && *number < 0)
            c.add(at, "pacing value \"" + key + "\" is negative (" + std::to_string(*number) + ")");
    }
}

// Tests each shape again, because warnings() runs on its own and not after a passed check. Parts
// of the wrong kind are skipped in silence: checkAdvertising is the one that reports them.
void advertisingWarnings(Checker& c, const Json& config) {
    if (const auto vendors = config.find("vendorList"); vendors != config.end() && vendors->is_array()) {
        for (size_t i = 0; i < vendors->size(); ++i) {
            const Json& vendor = (*vendors)[i];
            if (!vendor.is_object()) continue;
            const std::string at = "/vendorList/" + std::to_string(i);
            c.nearMissKeys(vendor, at, VENDOR_KEYS);
            // Only an empty string is a warning; a missing app id or one that is not text counts
            // as a structural problem in checkVendors.
            const auto appid = vendor.find("appid");
            if (appid != vendor.end() && appid->is_string() && appid->get<std::string>().empty())
                c.add(at + "/appid", "the app id is empty: the network refuses every request");
        }
    }
    const auto places = config.find("placeList");
    if (places == config.end() || !places->is_array()) return;
    for (size_t i = 0; i < places->size(); ++i) {
        const Json& place = (*places)[i];
        if (!place.is_object()) continue;
        const std::string at = "/placeList/" + std::to_string(i);
        c.nearMissKeys(place, at, PLACE_KEYS);
        if (const auto caps = place.find("caps"); caps != place.end() && caps->is_object())
            c.nearMissKeys(*caps, at + "/caps", CAP_KEYS);
        const auto adList = place.find("adList");
        if (adList == place.end() || !adList->is_array()) continue;
        for (size_t j = 0; j < adList->size(); ++j) {
            const Json& ad = (*adList)[j];
            if (!ad.is_object()) continue;
            const std::string adAt = at + "/adList/" + std::to_string(j);
            c.nearMissKeys(ad, adAt, AD_KEYS);
            const auto adid = ad.find("adid");
            if (adid != ad.end() && adid->is_string() && adid->get<std::string>().empty())
                c.add(adAt + "/adid", "the ad unit id is empty: the network refuses every load");
        }
    }
}

// Gathers what it can and reports nothing: entries without a text name are left out, and with no
// "placeList" array the set is empty.
std::set<std::string> placementNames(const Json& config) {
    std::set<std::string> names;
    const auto places = config.find("placeList");
    if (places == config.end() || !places->is_array()) return names;
    for (const Json& place : *places) {
        if (!place.is_object()) continue;
        const auto name = place.find("name");
        if (name != place.end() && name->is_string()) names.insert(name->get<std::string>());
    }
    return names;
}

} // namespace

std::vector<ConfigProblem> ConfigCheck::warnings(ConfigKind kind, std::string_view text) {
    Checker c;
    // Text that does not give an object yields no warnings; check() tells why it failed.
    const Json config = ghost::parseJsonChecked(text).value;
    if (!config.is_object()) return {};
    if (kind == ConfigKind::Global)
        globalWarnings(c, config);
    else
        advertisingWarnings(c, config);
    return c.problems;
}

// Names must match exactly. If the configuration has no placements, every asked one is reported,
// and a name asked for twice is reported twice.
std::vector<ConfigProblem> ConfigCheck::missingPlacements(std::string_view advertising,
                                                          const std::vector<std::string>& askedPlacements) {
    Checker c;
    const Json ads = ghost::parseJsonChecked(advertising).value;
    if (!ads.is_object()) return {};
    const std::set<std::string> placements = placementNames(ads);
    for (const auto& asked : askedPlacements)
        if (placements.count(asked) == 0)
            c.add("/placeList",
                  "placement \"" + asked + "\" is asked for but not configured: it never shows");
    return c.problems;
}

// Works on the keys of the global configuration, so the places point into that text. Both texts
// must parse to objects, or there is nothing to compare. Each key gets its own problem, so one
// unknown placement may appear three times, once for each suffix.
std::vector<ConfigProblem> ConfigCheck::pacingWithoutPlacement(std::string_view global,
                                                               std::string_view advertising) {
    Checker c;
    const Json ads = ghost::parseJsonChecked(advertising).value;
    const Json config = ghost::parseJsonChecked(global).value;
    if (!ads.is_object() || !config.is_object()) return {};
    const std::set<std::string> placements = placementNames(ads);
    for (const auto& [key, value] : config.items()) {
        const auto placement = pacingPlacement(key);
        if (placement && placements.count(*placement) == 0)
            c.add(std::string("/").append(pointerEscape(key)),
                  "pacing key \"" + key + "\" names placement \"" + *placement +
                      "\", which the advertising configuration lacks");
    }
    return c.problems;
}

// The start of the file name decides before the content does: "adcfg_1.json" counts as advertising
// whatever it holds. The text is parsed only for other names, and without one of the two
// advertising lists, or without a JSON object, the answer is Global.
ConfigKind ConfigCheck::kindOf(const std::filesystem::path& file, std::string_view text) {
    const std::string name = file.filename().string();
    if (name.rfind("adcfg", 0) == 0) return ConfigKind::Advertising;
    if (name.rfind("gbcfg", 0) == 0) return ConfigKind::Global;
    const Json parsed = ghost::parseJsonChecked(text).value;
    if (parsed.is_object() && (parsed.contains("vendorList") || parsed.contains("placeList")))
        return ConfigKind::Advertising;
    return ConfigKind::Global;
}

// Reads a whole number as people write it in text: blanks around it and one leading plus are
// dropped first, since from_chars accepts neither. A minus is kept, so "-3" gives -3. The casts
// are there because isspace is undefined for negative char values.
std::optional<int32_t> ConfigCheck::pacingValue(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0)
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up all the text: "12a" stops at the "a" and gives none. "2147483648" is
    // past the range and comes back with an error code, and text that was only blanks is empty by
    // now.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

const char* ConfigCheck::kindName(ConfigKind kind) {
    return kind == ConfigKind::Global ? "global" : "advertising";
}

} // namespace Tarn

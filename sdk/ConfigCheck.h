#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarn {

/// One reason a configuration would not be taken whole. place is a JSON pointer to the
/// value ("/placeList/1/adList/0/source"), or "line L, column C" where the text is not JSON.
struct ConfigProblem {
    std::string place;
    std::string message;
};

enum class ConfigKind { Global, Advertising };

/// Checks a global ("gbcfg.json") or an advertising ("adcfg.json") configuration as the SDK
/// reads it, without applying anything: no engine, no log lines, any thread. An empty list
/// means the SDK takes the file whole. Messages never quote an app id or key.
class ConfigCheck {
public:
    static std::vector<ConfigProblem> check(ConfigKind kind, std::string_view text);
    static std::vector<ConfigProblem> checkGlobal(std::string_view text);
    static std::vector<ConfigProblem> checkAdvertising(std::string_view text);

    /// What the SDK takes but most likely not as meant: a key one or two letters from a known
    /// one ("chanel"), a negative pacing value, a pacing key that is never read, an empty ad
    /// unit or app id. None of these makes the file refused; a text that is not a JSON object
    /// has no warnings (check() reports it).
    static std::vector<ConfigProblem> warnings(ConfigKind kind, std::string_view text);

    /// Warnings of an advertising configuration: the placements a caller asks for that it lacks.
    static std::vector<ConfigProblem> missingPlacements(std::string_view advertising,
                                                        const std::vector<std::string>& askedPlacements);
    /// Warnings of a global configuration: pacing keys of placements that the advertising
    /// configuration lacks.
    static std::vector<ConfigProblem> pacingWithoutPlacement(std::string_view global,
                                                             std::string_view advertising);

    /// By file name ("adcfg..." or "gbcfg..."), else by content (an object with "vendorList"
    /// or "placeList" is advertising), else global.
    static ConfigKind kindOf(const std::filesystem::path& file, std::string_view text);
    static const char* kindName(ConfigKind kind);

    /// A pacing value's text as the pacing code reads it: blanks around it and a leading "+"
    /// allowed, then a whole number of 32 bits; none for anything else.
    static std::optional<int32_t> pacingValue(std::string_view text);
};

} // namespace Tarn

#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/TarnTypes.h"

namespace Tarn {

/// Localized texts by identifier in the player's language, with the English text and then
/// the identifier itself as fallbacks. The tables "localizations/tarnstring" (the SDK's) and
/// "localizations/string" (the game's, read second and winning) are loaded on first use, and
/// the language column is chosen then, once per run. Static members only; main thread only.
class TARNLocalization {
public:
    static inline const std::string TAG = "TARNLocalization adver";
    static constexpr int STRING_ENGLISH = 1;
    static constexpr int STRING_CHINESE = 2;
    static constexpr int STRING_DEFAULT = 1;

    static inline const std::string TABLE_SDK = "localizations/tarnstring";
    static inline const std::string TABLE_GAME = "localizations/string";

    /// A row: the line split at every "|", fields untrimmed; 0 the identifier, 1 English,
    /// 2 Chinese, further fields kept and never read.
    using Row = std::vector<std::string>;
    using Table = std::map<std::string, Row>;

    /// The rows; none until the first lookup.
    static std::optional<Table> m_stringData;
    /// The column chosen for the player's language.
    static int m_currentLanguageIndex;

    /// The text of id in the player's language; the English text, then id, when missing.
    static std::string getString(const std::string& id);
    /// 1 (English) or 2 (Chinese); loads the tables first when needed.
    static int CurrentLanguage();

    /// Adds the rows of one table text to data; later rows replace earlier ones with the
    /// same identifier. An absent text adds nothing.
    static void parseStringData(const OptString& text, Table& data);

    /// Back to the state at program start.
    static void resetState();

private:
    static void init();
    static std::string getDefault(const std::string& id, const Row& row);
};

} // namespace Tarn

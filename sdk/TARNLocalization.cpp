/*
 * Answers text lookups by identifier from two tables whose lines are split at bars. The first call
 * of getString or CurrentLanguage finds m_stringData unset and runs init, which parses both tables
 * into one map and chooses the language column. getString then reads that column and turns to
 * getDefault when the field is missing or blank. After resetState the next lookup loads everything
 * anew.
 */
#include "sdk/TARNLocalization.h"

#include <string_view>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"

namespace Tarn {

std::optional<TARNLocalization::Table> TARNLocalization::m_stringData;
int TARNLocalization::m_currentLanguageIndex = STRING_DEFAULT;

namespace {

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimWhite(std::string_view s) {
    while (!s.empty() && isWhite(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isWhite(s.back()))
        s.remove_suffix(1);
    return s;
}

// Line ends are stripped of these three only: a tab before an identifier keeps the line a row.
std::string_view stripLineEnds(std::string_view s) {
    auto strip = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
    while (!s.empty() && strip(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && strip(s.back()))
        s.remove_suffix(1);
    return s;
}

// A table row takes one line, so a line break inside a text is written as a backslash followed by
// n. A backslash before another character, or at the very end, is copied as it stands.
std::string withLineBreaks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

void log(int type, const std::string& message) {
    TARNUtil::TARNLog(type, TARNLocalization::TAG, message);
}

} // namespace

void TARNLocalization::parseStringData(const OptString& text, Table& data) {
    if (!text) return;
    std::string_view rest = *text;
    // Editors save UTF-8 with a byte-order mark; left in, it would become part of the first identifier.
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    if (rest.starts_with(BYTE_ORDER_MARK)) rest.remove_prefix(BYTE_ORDER_MARK.size());
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = stripLineEnds(rest.substr(0, end));
        // On a last line without a newline, end is npos and npos + 1 wraps to 0: without this case
        // rest would stay the same and the loop would never end.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;

        Row row;
        size_t start = 0;
        // Empty fields are kept so that the columns stay in place: "ok||Y" gives "ok", "" and "Y",
        // with "Y" still at index 2.
        while (true) {
            const size_t bar = line.find('|', start);
            row.emplace_back(
                line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
        // The key is a trimmed copy, made before row is moved into the map.
        std::string id(trimWhite(row.front()));
        data.insert_or_assign(std::move(id), std::move(row));
    }
}

void TARNLocalization::init() {
    TARNManager::registerResetHook();
    // Set before parsing, so that absent table texts leave an empty map and later lookups do not
    // run init again.
    m_stringData.emplace();
    parseStringData(TARNUtil::getStringFromAssets(TABLE_SDK), *m_stringData);
    parseStringData(TARNUtil::getStringFromAssets(TABLE_GAME), *m_stringData);

    switch (ghost::Engine::current().app().systemLanguage()) {
    case ghost::SystemLanguage::Chinese:
    case ghost::SystemLanguage::ChineseSimplified:
    case ghost::SystemLanguage::ChineseTraditional:
        m_currentLanguageIndex = STRING_CHINESE;
        break;
    default:
        m_currentLanguageIndex = STRING_DEFAULT;
        break;
    }
}

int TARNLocalization::CurrentLanguage() {
    if (!m_stringData) init();
    return m_currentLanguageIndex;
}

std::string TARNLocalization::getString(const std::string& id) {
    if (!m_stringData) init();
    const auto it = m_stringData->find(id);
    if (it == m_stringData->end()) {
        log(TARNUtil::LOG_TYPE_ERROR, "can not find this id " + id);
        return id;
    }
    const Row& row = it->second;
    const auto k = static_cast<size_t>(m_currentLanguageIndex);
    // A row may end before the chosen column: "ok|Yes" has two fields, so index 2 does not exist
    // and the English text is used.
    if (row.size() > k) {
        std::string text = withLineBreaks(trimWhite(row[k]));
        if (!text.empty()) return text;
        log(TARNUtil::LOG_TYPE_DEBUG, "this language is empty " + id);
    } else {
        log(TARNUtil::LOG_TYPE_DEBUG, "can not find this language " + id);
    }
    return getDefault(id, row);
}

// A row without a field 1, or with a blank one, yields the identifier, so a gap in the table shows
// up on screen as its id.
std::string TARNLocalization::getDefault(const std::string& id, const Row& row) {
    if (row.size() < 2) return id;
    const std::string_view english = trimWhite(row[1]);
    return english.empty() ? id : std::string(english);
}

void TARNLocalization::resetState() {
    m_stringData.reset();
    m_currentLanguageIndex = STRING_DEFAULT;
}

} // namespace Tarn

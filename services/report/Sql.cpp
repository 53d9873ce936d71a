/*
 * Builds SQL text for two dialects from column names and expressions given as text; nothing is run
 * here. Arguments are pasted in as they are, so callers must pass valid SQL, and only quote
 * escapes its input.
 */
#include "services/report/Sql.h"

#include <cassert>

namespace ghost::report {

namespace {

// Marked maybe_unused because its only use is in an assert, which disappears when NDEBUG is
// defined.
[[maybe_unused]] bool isPlainKey(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

std::string str(std::string_view text) {
    return std::string(text);
}

} // namespace

std::string Sql::quote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // ClickHouse also reads a backslash as an escape inside a literal; SQLite does not, so
        // callers pass only text without one (checked names and our own constants).
        assert(c != '\\' && "a quoted literal holds no backslash");
        // A quote is doubled, so it's becomes 'it''s'.
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// The key goes unescaped into a regular expression for ClickHouse, hence the plain names. The bar
// and comma around it keep "level" from matching "sublevel" or "level2".
std::string Sql::param(std::string_view column, std::string_view key) const {
    assert(isPlainKey(key) && "parameter keys are plain names");
    const std::string col = str(column);
    if (m_dialect == Dialect::ClickHouse) return "extract(" + col + ", '\\\\|" + str(key) + ",([^|]*)')";
    const std::string needle = quote("|" + str(key) + ",");
    const std::string start = "instr(" + col + ", " + needle + ")";
    // The offset skips the bar, the key and the comma. In "reporter,unity|level,7|x,1" the needle
    // "|level," starts at 15, so the value starts at 15 + 7 = 22 and ends before the next bar,
    // giving "7".
    const std::string from = start + " + " + std::to_string(key.size() + 2);
    // A "|" appended to the rest ends the last pair as any other.
    return "(CASE WHEN " + start + " = 0 THEN '' ELSE substr(" + col + ", " + from + ", instr(substr(" + col +
           ", " + from + ") || '|', '|') - 1) END)";
}

std::string Sql::wholeNumber(std::string_view expr) const {
    const std::string e = str(expr);
    if (m_dialect == Dialect::ClickHouse) return "toInt64OrZero(" + e + ")";
    // CAST alone reads a leading number out of "12a"; ClickHouse counts that as 0, and so do we.
    return "(CASE WHEN " + e + " <> '' AND " + e + " NOT GLOB '*[^0-9]*' THEN CAST(" + e +
           " AS INTEGER) WHEN length(" + e + ") > 1 AND substr(" + e + ", 1, 1) = '-' AND substr(" + e +
           ", 2) NOT GLOB '*[^0-9]*' THEN CAST(" + e + " AS INTEGER) ELSE 0 END)";
}

std::string Sql::intDiv(std::string_view a, std::string_view b) const {
    if (m_dialect == Dialect::ClickHouse) return "intDiv(" + str(a) + ", " + str(b) + ")";
    // SQLite truncates only when both operands are integers; a real operand would give a fraction.
    return "(" + str(a) + ") / (" + str(b) + ")";
}

std::string Sql::prefix(std::string_view expr, int n) const {
    const std::string fn = m_dialect == Dialect::ClickHouse ? "substring(" : "substr(";
    return fn + str(expr) + ", 1, " + std::to_string(n) + ")";
}

std::string Sql::joinUsing(std::string_view right, std::string_view column) const {
    // ALL is spelled out so that ClickHouse's default join strictness setting does not decide
    // which matches are kept.
    const std::string join = m_dialect == Dialect::ClickHouse ? " ALL INNER JOIN " : " JOIN ";
    return join + str(right) + " USING (" + str(column) + ")";
}

// Both forms take positions (n + 1) / 2 and n / 2 + 1 of the sorted values, counted from 1. For n
// = 4 these are 2 and 3; for n = 5 both are 3, so ClickHouse averages the value with itself and
// SQLite selects one row.
std::string Sql::medianBy(std::string_view table, std::string_view keys, std::string_view expr) const {
    const std::string k = str(keys);
    if (m_dialect == Dialect::ClickHouse)
        return "SELECT " + k +
               ", (arrayElement(s, intDiv(n + 1, 2)) + arrayElement(s, intDiv(n, 2) + 1)) / 2 FROM (SELECT " +
               k + ", arraySort(groupArray(" + str(expr) + ")) AS s, count() AS n FROM " + str(table) +
               " GROUP BY " + k + ")";
    return "SELECT " + k + ", AVG(v) FROM (SELECT " + k + ", v, ROW_NUMBER() OVER (PARTITION BY " + k +
           " ORDER BY v) AS rn, COUNT(*) OVER (PARTITION BY " + k + ") AS n FROM (SELECT " + k + ", " +
           str(expr) + " AS v FROM " + str(table) + ")) WHERE rn IN ((n + 1) / 2, n / 2 + 1) GROUP BY " + k;
}

} // namespace ghost::report

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ghost::report {

/// The two SQL dialects a report runs in. Every figure is one query text built through this
/// class, so SQLite and ClickHouse compute the same thing in the store.
class Sql {
public:
    enum class Dialect { Sqlite, ClickHouse };

    explicit Sql(Dialect dialect) : m_dialect(dialect) {}
    Dialect dialect() const { return m_dialect; }

    /// The value of one pair of the SDK's parameter string ("reporter,unity|key,value|..."):
    /// the text after the first "|key," up to the next "|", or "" when the key is absent.
    /// key: letters, digits, '_' and '-' only.
    std::string param(std::string_view column, std::string_view key) const;
    /// A whole number from text; text that is not one (empty, "12a", "1.5") counts 0.
    std::string wholeNumber(std::string_view expr) const;
    /// Integer division, truncated toward zero.
    std::string intDiv(std::string_view a, std::string_view b) const;
    /// The first n characters of text.
    std::string prefix(std::string_view expr, int n) const;
    /// The join that keeps every matching pair of rows, joined on one shared column.
    std::string joinUsing(std::string_view right, std::string_view column) const;
    /// A query of rows (key, median of expr) over each group of `table` by one key column: the
    /// middle value, or the mean of the two middle ones.
    std::string medianBy(std::string_view table, std::string_view key, std::string_view expr) const;

    /// A quoted string literal.
    static std::string quote(std::string_view text);

private:
    Dialect m_dialect;
};

} // namespace ghost::report

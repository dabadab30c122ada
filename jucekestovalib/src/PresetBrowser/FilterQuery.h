#pragma once

// SQL of the browser's filter run, built from fixed fragments. A `SqlText` carries its "?"
// parameters beside the text, in text order, so that every name and search text from the user or
// from the database reaches SQLite as a bound value; concatenating two texts keeps that order.

#include "jucekestovalib/src/PresetBrowser/Database.h"

#include <cstdint>
#include <string>

namespace Kestova::JuceKestovaLib {

struct SqlText
{
    SqlText() = default;
    SqlText(std::string text) : mText(std::move(text)) {} // NOLINT: fixed texts convert freely
    SqlText(const char* text) : mText(text) {}            // NOLINT
    SqlText(std::string text, SqlValues values) : mText(std::move(text)), mValues(std::move(values)) {}

    bool empty() const { return mText.empty(); }
    SqlText& operator+=(const SqlText& other)
    {
        mText += other.mText;
        mValues.insert(mValues.end(), other.mValues.begin(), other.mValues.end());
        return *this;
    }

    std::string mText;
    SqlValues mValues;
};

inline SqlText operator+(SqlText left, const SqlText& right)
{
    left += right;
    return left;
}

// Nothing for an empty condition; otherwise " WHERE " on an empty stream, " AND " after one.
void AppendSqlCondition(SqlText& stream, const SqlText& condition);
// The ORDER BY expression of a sort kind (1 name, 2 subtype, 3 designer, 4 instrument, 5 bank,
// 6 featured then name); empty for any other kind.
std::string GetSortColumn(std::int32_t sortKind);
std::string AppendSortDirection(bool descending, const std::string& expression);
std::string BuildOrderByClause(bool favoritesFirst, bool featuredOrder, bool recentsOnly, std::int32_t sortKind,
                               bool descending, std::int32_t secondSortKind, bool secondDescending, bool searching);
// The search text as a LIKE pattern: blanks removed, ASCII lower-cased, wrapped in "%". "%" and
// "_" keep their LIKE meaning; quotes are plain characters (the pattern is bound).
std::string MakeSearchPattern(const std::string& searchText);

// The joins of the result query (every one but the tag joins), up to and including
// "f.instrument_key = " (the product's instrument index follows). ResultJoin numbers all eight
// as the values queries use them (7 is the tag joins).
const std::string& ResultJoin(int number);
std::string ResultJoins();

} // namespace Kestova::JuceKestovaLib

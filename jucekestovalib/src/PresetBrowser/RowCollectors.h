#pragma once

// Row collectors for Database::execute: each stores the rows of one query into the caller's
// target (the user data pointer), and the joiners that turn lists into SQL value lists.

#include <map>
#include <tuple>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

using TextList = std::vector<std::string>;
using GroupedTexts = std::map<std::string, std::vector<std::string>>;

// Target std::string: column 1 of the last row (NULL reads as empty).
int CollectFirstText(void* target, int columns, char** texts, char** names);
// Target TextList: every non-NULL column of every row.
int CollectAllTexts(void* target, int columns, char** texts, char** names);
// Target unsigned: column 1 as an unsigned 32-bit decimal; anything else stops the statement.
int CollectFirstUnsigned(void* target, int columns, char** texts, char** names);
// Target GroupedTexts: column 1 appended under column 2; rows with either NULL skipped.
int CollectGroupedTexts(void* target, int columns, char** texts, char** names);
// Target std::vector<std::pair<std::string, std::string>>: exactly two columns per row.
int CollectTextPairs(void* target, int columns, char** texts, char** names);
// Target std::set<std::string>: column 1, NULL skipped.
int CollectTextSet(void* target, int columns, char** texts, char** names);
// Target std::pair<std::string, bool>: column 1, and whether column 2 is not exactly "0".
int CollectTextAndFlag(void* target, int columns, char** texts, char** names);
// Target std::map<std::string, std::string>: column 1 -> column 2, first row of a key wins.
int CollectTextMap(void* target, int columns, char** texts, char** names);
// Target std::pair<int, std::string>: column 1's leading digits (0 when none), column 2.
int CollectIntAndText(void* target, int columns, char** texts, char** names);
// Target TextList: column 1 of one-column rows; any other width stops the statement.
int CollectSingleColumnList(void* target, int columns, char** texts, char** names);
// Target TextList: column 1, NULL skipped.
int CollectTextList(void* target, int columns, char** texts, char** names);

// Target std::set<std::tuple<int, int, int>>: columns 1 to 3 as signed decimals (empty is 0).
int CollectIntTriples(void* target, int columns, char** texts, char** names);
// Target std::vector<std::pair<std::string, int>>: column 2 must be a signed decimal.
int CollectTextIntPairs(void* target, int columns, char** texts, char** names);
// Target std::vector<std::pair<std::string, int>>: column 2's leading digits (0 when none);
// rows with column 1 or 2 NULL skipped.
int CollectCountedNames(void* target, int columns, char** texts, char** names);
// Target TextList plus GroupedTexts (a TextListAndGroups): column 1 into the list and, when
// column 2 is not NULL, under column 2 in the map.
struct TextListAndGroups
{
    TextList mList;
    GroupedTexts mGroups;
};
int CollectTextListAndGroups(void* target, int columns, char** texts, char** names);

// "name=value" pairs joined by `separator` (values taken as they are: fixed texts only).
std::string JoinAssignments(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& separator);

} // namespace Kestova::JuceKestovaLib

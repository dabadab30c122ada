#include "jucekestovalib/src/PresetBrowser/FilterQuery.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

namespace {

const std::array<std::string, 8> kResultJoins{
    "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 ",
    "LEFT OUTER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 ",
    "INNER JOIN Instruments i ON i.key_id = pi.instrument_key ",
    "INNER JOIN Packs p ON p.key_id = pi.pack ",
    "INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id LEFT OUTER JOIN Variations v1 ON v1.key_id = "
    "pi.instrument_variation_part1_key_id LEFT OUTER JOIN Variations v2 ON v2.key_id = "
    "pi.instrument_variation_part2_key_id ",
    "INNER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer ",
    "LEFT OUTER JOIN  Preset_Tags pt ON pt.preset_key = pi.key_id LEFT OUTER JOIN Tags ta ON ta.key_id = pt.tag_key ",
    "LEFT OUTER JOIN Featured f ON f.preset_key = pi.key_id AND f.instrument_key = "};

const std::string kResultColumns =
    " pi.name AS pName, t.name AS typeName, p.name AS pkName, pi.key_id AS pKey, pi.file_path AS pPath, sd.name AS "
    "sdName, p.name AS packName, st.name AS subtypeName, i.name AS iName, pi.key_id AS pID, pi.instrument_key, "
    "pi.favorite, p.factory, pi.mode, f.featured_idx, v.variation_idx, pi.instrument_key_part1, "
    "pi.instrument_key_part2, v1.variation_idx, v2.variation_idx, pi.orvane_factory";

std::int32_t Number(const char* text)
{
    return text != nullptr ? static_cast<std::int32_t>(std::atoi(text)) : 0;
}

bool IsOne(const char* text)
{
    return text != nullptr && text[0] == '1' && text[1] == '\0';
}

int CollectResultRows(void* target, int columns, char** texts, char**)
{
    if (columns != 22 && columns != 23)
        return 0;
    PresetResultRow row;
    PresetDataId& id = row.mIdentity;
    auto text = [&](int column) { return texts[column - 1] != nullptr ? std::string(texts[column - 1]) : std::string(); };
    id.mName = text(2);
    id.mType = text(3);
    id.mPackName = text(4);
    row.mKey = Number(texts[4]);
    row.mFilePath = text(6);
    id.mSoundDesigner = text(7);
    id.mSubtype = text(9);
    id.mInstrumentId = Number(texts[11]);
    id.mIsFavorite = IsOne(texts[12]);
    id.mIsFactory = IsOne(texts[13]);
    id.mMode = Number(texts[14]);
    row.mFeatured = texts[15] != nullptr;
    id.mVariationIndex = Number(texts[16]);
    id.mInstrumentPart1 = Number(texts[17]);
    id.mInstrumentPart2 = Number(texts[18]);
    id.mInstrumentPart1VariationIdx = Number(texts[19]);
    id.mInstrumentPart2VariationIdx = Number(texts[20]);
    row.mHostFactory = IsOne(texts[21]);
    static_cast<PresetBrowserModel*>(target)->mResults.push_back(std::move(row));
    return 0;
}

// A stream opened on `base` with the named category texts appended as conditions.
SqlText Conditions(const SqlText& base, std::initializer_list<const SqlText*> parts)
{
    SqlText stream = base;
    for (const SqlText* part : parts)
        AppendSqlCondition(stream, *part);
    return stream;
}

} // namespace

void AppendSqlCondition(SqlText& stream, const SqlText& condition)
{
    if (condition.empty())
        return;
    stream += stream.empty() ? " WHERE " : " AND ";
    stream += condition;
}

std::string GetSortColumn(std::int32_t sortKind)
{
    switch (sortKind) {
    case 1: return "LOWER(pi.name)";
    case 2: return "LOWER(st.name)";
    case 3: return "LOWER(sd.name)";
    case 4: return "LOWER(i.name)";
    case 5: return "LOWER(p.name)";
    case 6: return "f.featured_idx DESC, LOWER(pi.name)";
    default: return {};
    }
}

std::string AppendSortDirection(bool descending, const std::string& expression)
{
    if (expression.empty())
        return {};
    return expression + (descending ? " DESC " : " ASC ");
}

std::string BuildOrderByClause(bool favoritesFirst, bool featuredOrder, bool recentsOnly, std::int32_t sortKind,
                               bool descending, std::int32_t secondSortKind, bool secondDescending, bool searching)
{
    auto part = [featuredOrder](std::int32_t kind, bool down) {
        const std::string expression =
            (kind == 1 || kind == 6) && featuredOrder ? "f.featured_idx DESC, LOWER(pi.name)" : GetSortColumn(kind);
        return AppendSortDirection(down, expression);
    };
    const std::string primary = part(sortKind, descending);
    if (primary.empty())
        return {};
    const std::string secondary = part(secondSortKind, secondDescending);
    if (secondary.empty())
        return " ORDER BY " + primary;
    return " ORDER BY " + std::string(searching ? " cast(search_found as text) ASC, " : "") +
           (favoritesFirst ? " favorite DESC, " : "") + (recentsOnly ? " pi.time_last_open DESC, " : "") + primary +
           ", " + secondary;
}

std::string MakeSearchPattern(const std::string& searchText)
{
    std::string pattern = "%";
    for (char c : searchText) {
        if (c == ' ')
            continue;
        pattern += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return pattern + "%";
}

const std::string& ResultJoin(int number)
{
    return kResultJoins.at(static_cast<std::size_t>(number - 1));
}

std::string ResultJoins()
{
    // The tag joins (7) stay out: the search ranks tags on its own, and they would repeat every
    // preset once per tag.
    std::string joins;
    for (int number : {1, 2, 3, 4, 5, 6, 8})
        joins += ResultJoin(number);
    return joins;
}

// ---- The browser controller's filter run ------------------------------------------------------

std::string PresetBrowserController::GetVisibilityCondition(bool) const
{
    return "(pi.hide_in_browser = 0)";
}

std::string PresetBrowserController::BuildInstrumentExclusion() const
{
    std::string list;
    for (const auto& [superseded, successor] : InstrumentUpgrades()) // map order: ascending
        list += (list.empty() ? "" : ",") + std::to_string(superseded);
    return list.empty() ? std::string() : "(pi.instrument_key NOT IN (" + list + "))";
}

std::string PresetBrowserController::BuildInstrumentCondition(const std::vector<std::string>& instrumentKeys,
                                                              bool withExclusion) const
{
    if (instrumentKeys.empty())
        return "(0=0)";
    // Keys are written back as numbers: whatever the list holds, only digits reach the SQL.
    std::string plain, multiPart;
    for (const std::string& key : instrumentKeys) {
        const int value = std::atoi(key.c_str());
        std::string& list = value == 26 ? multiPart : plain;
        list += (list.empty() ? "" : ",") + std::to_string(value);
    }
    std::string condition = "(";
    if (!plain.empty())
        condition += " (pi.instrument_key IN (" + plain + ")) ";
    if (!multiPart.empty()) {
        if (condition.size() > 1)
            condition += "OR";
        condition += " (pi.mode=1 AND pi.instrument_key IN (" + multiPart + ")) ";
    }
    condition += ")";
    const std::string exclusion = BuildInstrumentExclusion();
    if (withExclusion && !exclusion.empty())
        condition += " AND " + exclusion;
    return condition;
}

SqlText PresetBrowserController::BuildSearchClause(const std::string& searchText) const
{
    if (searchText.empty())
        return {};
    return SqlText(", (SELECT rank FROM temp.SearchMatches sm WHERE sm.key_id = pi.key_id) AS search_found ");
}

std::string PresetBrowserController::PrepareSearch(const std::string& searchText)
{
    if (searchText.empty())
        return {};
    // Each preset's rank is computed once per run into a table of this connection that the result
    // and list queries look up by key: one pass over names, comments and tags instead of one per
    // query, and the queries visit only the matching presets.
    // A preset ranks 1 when its name holds the text, else 2 for its comment, else 3 for a tag.
    Database& database = mModel.GetDatabase();
    database.execute("CREATE TEMP TABLE IF NOT EXISTS SearchMatches (key_id INTEGER PRIMARY KEY, rank INTEGER NOT NULL)");
    database.execute("DELETE FROM temp.SearchMatches");
    std::string pattern = MakeSearchPattern(searchText);
    // Without wildcards a plain substring test does the same, faster than LIKE.
    const std::string folded = pattern.substr(1, pattern.size() - 2);
    const bool plain = folded.find_first_of("%_") == std::string::npos;
    const auto test = [plain](const char* column) {
        const std::string text = std::string("REPLACE(LOWER(") + column + "), ' ', '')";
        return plain ? "instr(" + text + ", ?) > 0" : text + " LIKE ?";
    };
    if (plain)
        pattern = folded;
    database.execute("INSERT INTO temp.SearchMatches (key_id, rank) SELECT key_id, r FROM (SELECT pi.key_id AS key_id, "
                     "CASE WHEN " + test("pi.name") + " THEN 1 WHEN " + test("pi.comment") +
                         " THEN 2 WHEN EXISTS (SELECT 1 FROM Preset_Tags pt WHERE pt.preset_key = pi.key_id AND "
                         "pt.tag_key IN (SELECT key_id FROM Tags ta WHERE " + test("ta.name") +
                         ")) THEN 3 END AS r FROM Preset_Id pi) WHERE r IS NOT NULL",
                     {pattern, pattern, pattern});
    return " pi.key_id IN (SELECT key_id FROM temp.SearchMatches) ";
}

SqlText PresetBrowserController::BuildResultSelect(const std::string& searchText) const
{
    return SqlText("SELECT DISTINCT(pi.key_id)," + kResultColumns) + BuildSearchClause(searchText) +
           " FROM Preset_Id pi ";
}

PresetBrowserController::FilterConditions PresetBrowserController::BuildFilterConditions(const std::string& searchText,
                                                                                         bool listsOnly)
{
    FilterConditions out;
    if (!listsOnly) {
        out.mCharacteristics = mCharacteristics.BuildCondition(" AND ", out.mExtraJoins);
        out.mBanks = mPacks.BuildCondition(" OR ", out.mExtraJoins);
        out.mTypes = mTypes.BuildCondition(" OR ", out.mExtraJoins);
        out.mVariations = mVariations.BuildCondition(" OR ", out.mExtraJoins);
        out.mDesigners = mDesigners.BuildCondition(" OR ", out.mExtraJoins);
    }
    out.mInstruments = BuildInstrumentCondition(mModel.GetInstruments(), true);
    AppendSqlCondition(out.mBase, GetVisibilityCondition(listsOnly));
    AppendSqlCondition(out.mBase, BuildInstrumentExclusion());
    if (!searchText.empty())
        out.mSearch = " search_found ";
    return out;
}

void PresetBrowserController::filterPresetList(const FilterRequest& request)
{
    mRequest = request;
    const auto start = std::chrono::steady_clock::now();
    FilterConditions c = BuildFilterConditions(request.mSearchText, false);
    c.mSearch = PrepareSearch(request.mSearchText);
    SqlText where = Conditions(c.mBase, {&c.mBanks, &c.mTypes, &c.mCharacteristics, &c.mInstruments, &c.mVariations,
                                         &c.mDesigners, &c.mSearch});
    if (request.mFavoritesOnly)
        AppendSqlCondition(where, " ( pi.favorite=1 ) ");
    if (request.mRecentsOnly)
        AppendSqlCondition(where, " ( pi.time_last_open IS NOT 0 ) ");
    if (request.mUserPresetsOnly)
        AppendSqlCondition(where, " ( p.factory=0 ) ");
    const std::string limit = request.mRecentsOnly ? " LIMIT 100 " : "";
    const std::string order = BuildOrderByClause(request.mFavoritesFirst, request.mFeaturedOrder, request.mRecentsOnly,
                                                 request.mSortKind, request.mSortDescending, request.mSecondSortKind,
                                                 request.mSecondSortDescending, !request.mSearchText.empty());
    const std::string joins = ResultJoins() + std::to_string(mInstrument) + c.mExtraJoins;
    mLastFilterQuery = BuildResultSelect(request.mSearchText) + joins + where + order + limit;
    if (CLog::GetInstance()->IsEnabled("database", LOG_DEBUG))
        CLog::LogMessage("database", LOG_DEBUG, "[Filter Query] ", mLastFilterQuery.mText);

    mModel.ClearResults();
    mModel.GetDatabase().execute(mLastFilterQuery.mText, mLastFilterQuery.mValues, &CollectResultRows, &mModel);
    if (mShuffle)
        std::shuffle(mModel.mResults.begin(), mModel.mResults.end(), mModel.mRandom);

    ComputeAvailableValues(c, where, joins);
    CLog::LogMessage("database", LOG_INFO, "Time to filterPresetList: ",
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(), " ms");
}

void PresetBrowserController::ComputeAvailableValues(const FilterConditions& c, const SqlText& wholeCondition,
                                                     const std::string& joins)
{
    const SqlText search = BuildSearchClause(mRequest.mSearchText);
    Database& database = mModel.GetDatabase();
    auto pass = [&](SmartFilledController& list, const SqlText& conditions, const char* alias) {
        if (!list.IsInUse())
            return;
        const SqlText query = list.BuildValuesQuery(joins, conditions, alias, search);
        std::set<std::string> available;
        database.execute(query.mText, query.mValues, &CollectTextSet, &available);
        list.SetAvailableItems(std::move(available));
        list.RefreshViews();
    };
    pass(mCharacteristics, wholeCondition, "c");
    pass(mVariations,
         Conditions(c.mBase, {&c.mBanks, &c.mTypes, &c.mCharacteristics, &c.mInstruments, &c.mDesigners, &c.mSearch}),
         "v");
    const SqlText typesConditions =
        Conditions(c.mBase, {&c.mBanks, &c.mCharacteristics, &c.mInstruments, &c.mVariations, &c.mDesigners, &c.mSearch});
    pass(mTypes, typesConditions, "t");
    pass(mSubtypes, typesConditions, "st");
    pass(mPacks,
         Conditions(c.mBase, {&c.mTypes, &c.mCharacteristics, &c.mInstruments, &c.mVariations, &c.mDesigners, &c.mSearch}),
         "p");
    pass(mDesigners,
         Conditions(c.mBase, {&c.mBanks, &c.mTypes, &c.mCharacteristics, &c.mInstruments, &c.mVariations, &c.mSearch}),
         "sd");
}

void PresetBrowserController::UpdateSmartFilledControllers(bool refilter)
{
    const auto start = std::chrono::steady_clock::now();
    const FilterConditions c = BuildFilterConditions({}, true);
    const SqlText withInstruments = Conditions(c.mBase, {&c.mInstruments});
    auto load = [&](SmartFilledController& list, std::initializer_list<int> joinNumbers, const SqlText& conditions,
                    const char* alias) {
        std::string joins;
        for (int number : joinNumbers)
            joins += ResultJoin(number);
        list.LoadValues(list.BuildValuesQuery(joins, conditions, alias, {}));
    };
    load(mTypes, {1, 4}, withInstruments, "t");
    load(mSubtypes, {1, 2, 4}, c.mBase, "st");
    load(mCharacteristics, {4}, withInstruments, "c");
    load(mTags, {7, 4}, withInstruments, "Tags");
    load(mVariations, {5, 4}, withInstruments, "v");
    load(mDesigners, {6, 4}, withInstruments, "sd");
    load(mPacks, {4}, withInstruments, "p");
    SqlText userBanks = withInstruments;
    if (mUserBanksOnly)
        AppendSqlCondition(userBanks, "(p.factory=0)");
    load(mUserBanks, {4}, userBanks, "p");
    CLog::LogMessage("database", LOG_INFO, "UpdateSmartFilledControllers", refilter ? " + Refilter" : "", ": ",
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(), " ms");
    if (refilter)
        RefreshResults(true, true);
}

} // namespace Kestova::JuceKestovaLib

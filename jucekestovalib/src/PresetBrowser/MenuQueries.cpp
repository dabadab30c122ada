#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetTaxonomy.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr std::int32_t kAnyPresetMode = 2;
constexpr auto kAnyInstrument = static_cast<std::int32_t>(kInstrumentCount);

const std::string kPresetRowSelect =
    "SELECT pi.key_id, pi.name AS presetName, i.key_id AS instruID, i.version AS instruVers, sd.name AS sdName, t.name "
    "AS typeName, p.name AS pkName, pi.favorite AS pFav, p.factory as pkFactory, pi.comment, pi.mode, "
    "pi.time_last_save, pi.instrument_variation_key_id, pi.hide_in_browser, st.name AS subtypeName ";
const std::string kPresetRowSource = " FROM Preset_Id pi ";
const std::string kPresetRowJoins =
    "INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 INNER "
    "JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer "
    "INNER JOIN Packs p ON p.key_id = pi.pack ";

std::string Text(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

void ReadPresetRow(PresetDataId& id, char** texts)
{
    id.mName = Text(texts[1]);
    id.mInstrumentId = std::atoi(Text(texts[2]).c_str());
    id.mInstrumentVersion = Text(texts[3]);
    id.mSoundDesigner = Text(texts[4]);
    id.mType = Text(texts[5]);
    id.mPackName = Text(texts[6]);
    id.mIsFavorite = Text(texts[7]) == "1";
    id.mIsFactory = Text(texts[8]) == "1";
    id.mComment = Text(texts[9]);
    id.mMode = std::atoi(Text(texts[10]).c_str());
    id.mTimeLastSave = std::strtoull(Text(texts[11]).c_str(), nullptr, 10);
    id.mVariationIndex = std::atoi(Text(texts[12]).c_str());
    id.mHideInBrowser = std::atoi(Text(texts[13]).c_str());
    id.mSubtype = Text(texts[14]);
}

int CollectPresetIdentities(void* target, int columns, char** texts, char**)
{
    if (columns < 15)
        return 0;
    PresetDataId id;
    ReadPresetRow(id, texts);
    static_cast<std::vector<PresetDataId>*>(target)->push_back(std::move(id));
    return 0;
}

struct IdentityAndKey
{
    PresetDataId mIdentity;
    std::string mKey;
};

int CollectPresetIdentity(void* target, int columns, char** texts, char**)
{
    if (columns < 15)
        return 0;
    auto* row = static_cast<IdentityAndKey*>(target);
    row->mIdentity = PresetDataId();
    ReadPresetRow(row->mIdentity, texts);
    row->mKey = Text(texts[0]);
    return 0;
}

// The conditions of the menu queries: preset mode, instrument (both numbers).
void AppendModeAndInstrument(SqlText& where, std::int32_t presetMode, std::int32_t instrument)
{
    if (presetMode != kAnyPresetMode)
        AppendSqlCondition(where, "  pi.mode =" + std::to_string(presetMode));
    if (instrument != kAnyInstrument)
        AppendSqlCondition(where, " pi.instrument_key =" + std::to_string(instrument));
}

std::string JoinKeys(const std::vector<std::string>& keys)
{
    std::string list;
    for (const std::string& key : keys)
        list += (list.empty() ? "" : ", ") + std::to_string(std::atoi(key.c_str()));
    return list;
}

} // namespace

// ---- Menu lists ---------------------------------------------------------------------------------

TextList PresetBrowserController::GetPackNames(std::int32_t factoryMode)
{
    const std::string hidden = " (pi.instrument_key IS NULL OR NOT(pi.instrument_key == 26 AND pi.mode == 0))";
    const std::string condition =
        factoryMode == 0 ? " p.factory = 1 AND " + hidden : factoryMode == 1 ? std::string(" p.factory = 0") : hidden;
    TextList names;
    mModel.GetDatabase().execute("SELECT DISTINCT(p.name) FROM Packs p  LEFT OUTER JOIN Preset_Id pi ON pi.pack = "
                                 "p.key_id  WHERE " + condition + " ORDER BY p.key_id",
                                 &CollectAllTexts, &names);
    return names;
}

TextList PresetBrowserController::GetPackFilterValues(const std::string& table, const std::string& column,
                                                      std::int32_t presetMode, std::int32_t instrument,
                                                      const std::string& conditionColumn,
                                                      const std::string& conditionValue)
{
    TextList names;
    if (!IsKnownColumn(table, conditionColumn) || !IsKnownColumn("Preset_Id", column) || column.empty()) {
        CLog::LogMessage("database", LOG_ERROR, "GetPackFilterValues refused for ", table, ".", column);
        return names;
    }
    SqlText where;
    if (presetMode != kAnyPresetMode)
        AppendSqlCondition(where, " pi.mode =" + std::to_string(presetMode));
    if (instrument != kAnyInstrument)
        AppendSqlCondition(where, " pi.instrument_key =" + std::to_string(instrument));
    if (!conditionColumn.empty() && !conditionValue.empty())
        AppendSqlCondition(where, SqlText("t." + conditionColumn + " = ?", {conditionValue}));
    const SqlText query =
        SqlText("SELECT DISTINCT(t.name) FROM " + table + " t  INNER JOIN Preset_Id pi ON pi." + column + " = t.key_id " +
                (instrument != kAnyInstrument ? " INNER JOIN Instruments i ON i.key_id = pi.instrument_key " : "")) +
        where + " ORDER BY LOWER(t.name) ASC";
    mModel.GetDatabase().execute(query.mText, query.mValues, &CollectAllTexts, &names);
    return names;
}

TextList PresetBrowserController::GetPackNamesForInstrument(std::int32_t factoryMode, std::int32_t presetMode,
                                                            std::int32_t instrument)
{
    const std::string factory = factoryMode == 0 ? "1" : factoryMode == 1 ? "0" : "";
    return GetPackFilterValues("Packs", "pack", presetMode, instrument, factory.empty() ? "" : "factory", factory);
}

TextList PresetBrowserController::GetTypeNamesForPack(std::int32_t presetMode, const std::string& packName,
                                                      std::int32_t factoryMode, std::int32_t instrument)
{
    SqlText where;
    if (!packName.empty())
        AppendSqlCondition(where, SqlText(" p.name = ?", {packName}));
    if (factoryMode != 2)
        AppendSqlCondition(where, factoryMode == 1 ? " p.factory = 0" : " p.factory = 1");
    AppendModeAndInstrument(where, presetMode, instrument);
    const SqlText query =
        SqlText(std::string("SELECT DISTINCT(t.name) FROM Types_V2 t INNER JOIN Preset_Id pi ON pi.type_v2 = t.key_id "
                            "INNER JOIN Packs p ON pi.pack = p.key_id ") +
                (instrument != kAnyInstrument ? " INNER JOIN Instruments i ON i.key_id = pi.instrument_key " : "")) +
        where + " ORDER BY LOWER(t.name) ASC";
    TextList names;
    mModel.GetDatabase().execute(query.mText, query.mValues, &CollectAllTexts, &names);
    return names;
}

TextList PresetBrowserController::GetTypeNamesForInstruments()
{
    TextList names;
    if (!mSoundDesignMode)
        mModel.GetDatabase().execute("SELECT DISTINCT(t.name) FROM Types_V2 t  INNER JOIN Preset_Id pi ON pi.type_v2 = "
                                     "t.key_id  INNER JOIN Instruments i ON i.key_id = pi.instrument_key  ORDER BY "
                                     "LOWER(t.name) ASC",
                                     &CollectAllTexts, &names);
    for (const auto& [type, subtypes] : TypesToSubtypes())
        if (std::find(names.begin(), names.end(), type) == names.end())
            names.push_back(type);
    return names;
}

std::vector<PresetDataId> PresetBrowserController::QueryPresetIdentities(const SqlText& conditions,
                                                                         const std::string& orderBy)
{
    std::vector<PresetDataId> identities;
    Database& database = mModel.GetDatabase();
    unsigned count = 0;
    const SqlText countQuery = SqlText("SELECT COUNT(pi.key_id) " + kPresetRowSource + kPresetRowJoins) + conditions;
    database.execute(countQuery.mText, countQuery.mValues, &CollectFirstUnsigned, &count);
    identities.reserve(count);
    const SqlText query = SqlText(kPresetRowSelect + kPresetRowSource + kPresetRowJoins) + conditions + orderBy;
    database.execute(query.mText, query.mValues, &CollectPresetIdentities, &identities);
    return identities;
}

std::vector<PresetDataId> PresetBrowserController::GetPresetsForMenu(std::int32_t presetMode, std::int32_t instrument)
{
    SqlText where;
    AppendModeAndInstrument(where, presetMode, instrument);
    return QueryPresetIdentities(where, " ORDER BY LOWER(pi.name) ASC");
}

std::vector<PresetDataId> PresetBrowserController::GetPresetsOfPackAndType(std::int32_t presetMode,
                                                                           const std::string& packName,
                                                                           std::int32_t factoryMode,
                                                                           const std::string& typeName,
                                                                           std::int32_t instrument)
{
    SqlText where;
    if (!packName.empty())
        AppendSqlCondition(where, SqlText(" p.name = ?", {packName}));
    if (factoryMode != 2)
        AppendSqlCondition(where, factoryMode == 1 ? " p.factory = 0" : " p.factory = 1");
    if (!typeName.empty())
        AppendSqlCondition(where, SqlText("t.name = ? ", {typeName}));
    AppendModeAndInstrument(where, presetMode, instrument);
    return QueryPresetIdentities(where, " ORDER BY LOWER(pi.name) ASC");
}

// ---- Single presets -------------------------------------------------------------------------------

PresetDataId PresetBrowserController::ReadPresetDataId(const SqlText& condition)
{
    Database& database = mModel.GetDatabase();
    IdentityAndKey row;
    SqlText query = SqlText(kPresetRowSelect + kPresetRowSource + kPresetRowJoins);
    if (!condition.empty())
        query += SqlText(" WHERE ") + condition;
    database.execute(query.mText, query.mValues, &CollectPresetIdentity, &row);
    PresetDataId& id = row.mIdentity;
    // The row holds the Variations key; the identity carries the variation index.
    std::string index;
    database.execute("SELECT variation_idx FROM Variations WHERE key_id = ?", {std::int64_t{id.mVariationIndex}}, index);
    id.mVariationIndex = std::atoi(index.c_str());
    if (!row.mKey.empty()) {
        const SqlValues key{std::int64_t{std::atoll(row.mKey.c_str())}};
        GroupedTexts byKind;
        database.execute("SELECT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON ct.key_id "
                         "= c.type_key  WHERE c.key_id IN (SELECT Characteristic_key FROM Preset_Characteristics WHERE "
                         "preset_key = ?)",
                         key, &CollectGroupedTexts, &byKind);
        id.mCharacteristics = std::move(byKind);
        TextList tags;
        database.execute("SELECT name FROM Tags WHERE key_id IN (SELECT tag_key FROM Preset_Tags WHERE preset_key = ?)",
                         key, &CollectAllTexts, &tags);
        id.mTags = std::move(tags);
        id.mMetadata.clear();
        database.execute("SELECT name,value FROM Preset_Metadata WHERE preset_key = ?", key, &CollectTextMap,
                         &id.mMetadata);
    } else {
        id.mMetadata.clear();
    }
    return id;
}

PresetDataId PresetBrowserController::GetPresetDataIdByKey(std::int64_t key)
{
    return ReadPresetDataId(SqlText("pi.key_id=?", {key}));
}

PresetDataId PresetBrowserController::GetPresetIdFromFilePath(const std::string& path)
{
    return ReadPresetDataId(SqlText("pi.file_path=?", {NormalizePresetPath(path)}));
}

std::string PresetBrowserController::FindPresetFilePath(const PresetDataId& identity, bool matchFactory)
{
    if (identity.mHideInBrowser != 0)
        return {};
    std::string query = "SELECT file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.name=? AND "
                        "pi.instrument_key=? AND p.name=?  AND pi.hide_in_browser = 0";
    if (matchFactory)
        query += identity.mIsFactory ? " AND p.factory = 1" : " AND p.factory = 0";
    std::string path;
    mModel.GetDatabase().execute(query, {identity.mName, std::int64_t{identity.mInstrumentId}, identity.mPackName}, path);
    return path;
}

bool PresetBrowserController::PresetNameExists(const std::string& name)
{
    std::string path;
    mModel.GetDatabase().execute("SELECT file_path FROM Preset_Id WHERE name=?", {name}, path);
    return !path.empty();
}

bool PresetBrowserController::PackNameExists(const std::string& name)
{
    std::string found;
    mModel.GetDatabase().execute("SELECT name FROM Packs WHERE name=?", {name}, found);
    return !found.empty();
}

unsigned PresetBrowserController::CountAllPresets()
{
    unsigned count = 0;
    if (mModel.GetDatabase().execute("SELECT COUNT(key_id) FROM Preset_Id", &CollectFirstUnsigned, &count) != 0)
        return 0;
    return count;
}

unsigned PresetBrowserController::CountBrowserPresets()
{
    unsigned count = 0;
    if (mModel.GetDatabase().execute("SELECT COUNT(pi.key_id) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = "
                                     "pi.pack WHERE " + BuildInstrumentCondition(mModel.GetInstruments(), true),
                                     &CollectFirstUnsigned, &count) != 0)
        return 0;
    return count;
}

std::vector<std::int64_t> PresetBrowserController::GetInstalledProductIds()
{
    // The preset database keeps no product id per preset: a store pack counts as installed when
    // the library holds browser-visible presets of the browser's instruments in a pack of its name.
    TextList ids;
    mModel.GetDatabase().execute("SELECT DISTINCT pp.product_id FROM Purchasable_Packs pp INNER JOIN Packs p ON "
                                 "p.name = pp.name INNER JOIN Preset_Id pi ON pi.pack = p.key_id WHERE "
                                 "pi.hide_in_browser = 0 AND " +
                                     BuildInstrumentCondition(mModel.GetInstruments(), true) +
                                     " ORDER BY pp.product_id",
                                 &CollectTextList, &ids);
    std::vector<std::int64_t> productIds;
    for (const std::string& id : ids)
        productIds.push_back(std::atoll(id.c_str()));
    return productIds;
}

std::pair<std::string, bool> FindTypeOfSubtype(const std::string& subtype)
{
    for (const auto& [type, subtypes] : TypesToSubtypes())
        if (std::find(subtypes.begin(), subtypes.end(), subtype) != subtypes.end())
            return {type, true};
    return {{}, false};
}

bool IsValidFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Separators and NUL would make the name a path.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return false;
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    static const std::array<const char*, 4> plain{"CON", "PRN", "AUX", "NUL"};
    for (const char* reserved : plain)
        if (upper == reserved)
            return false;
    if (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
        upper[3] <= '9')
        return false;
    const auto edge = [](char c) { return c == ' ' || c == '.'; };
    return !edge(name.front()) && !edge(name.back());
}

// ---- Console lookups --------------------------------------------------------------------------------

bool PresetBrowserController::IsBrowserInstrument(std::int32_t instrument) const
{
    const std::vector<std::string>& keys = mModel.GetInstruments();
    return std::find(keys.begin(), keys.end(), std::to_string(instrument)) != keys.end();
}

void PresetBrowserController::QueryPresetFiles(std::vector<std::pair<std::string, int>>& entries,
                                               const std::string& presetName, const std::string& bankName,
                                               std::int32_t instrument)
{
    entries.clear();
    if (instrument != 0 && !IsBrowserInstrument(instrument))
        return;
    SqlText query("SELECT pi.file_path, pi.instrument_key FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack "
                  "WHERE pi.name=?",
                  {presetName});
    if (!bankName.empty())
        query += SqlText(" AND p.name=? ", {bankName});
    query += instrument != 0 ? " AND pi.instrument_key=" + std::to_string(instrument)
                             : " AND pi.instrument_key IN (" + JoinKeys(mModel.GetInstruments()) + ")";
    mModel.GetDatabase().execute(query.mText, query.mValues, &CollectTextIntPairs, &entries);
}

void PresetBrowserController::QueryPresetNamesInPack(TextList& names, const std::string& prefix,
                                                     const std::string& bankName, std::int32_t instrument)
{
    names.clear();
    if (instrument != 0 && !IsBrowserInstrument(instrument))
        return;
    // The prefix is a LIKE pattern: "%" and "_" in it are wildcards, as the console documents.
    SqlText query("SELECT DISTINCT pi.name FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.name "
                  "LIKE ? || '%'",
                  {prefix});
    if (!bankName.empty())
        query += SqlText(" AND p.name=? ", {bankName});
    const std::vector<std::string> keys = instrument != 0 ? std::vector<std::string>{std::to_string(instrument)}
                                                          : mModel.GetInstruments();
    query += " AND " + BuildInstrumentCondition(keys, true) + " ORDER BY pi.name";
    mModel.GetDatabase().execute(query.mText, query.mValues, &CollectAllTexts, &names);
}

void PresetBrowserController::QueryPackNamesOfPreset(TextList& names, const std::string& prefix,
                                                     const std::string& presetName, std::int32_t instrument)
{
    names.clear();
    if (instrument != 0 && !IsBrowserInstrument(instrument))
        return;
    SqlText query("SELECT DISTINCT p.name FROM Packs p INNER JOIN Preset_Id pi ON pi.pack = p.key_id WHERE p.name LIKE "
                  "? || '%'",
                  {prefix});
    if (!presetName.empty())
        query += SqlText(" AND pi.name=? ", {presetName});
    const std::vector<std::string> keys = instrument != 0 ? std::vector<std::string>{std::to_string(instrument)}
                                                          : mModel.GetInstruments();
    query += " AND " + BuildInstrumentCondition(keys, true) + " ORDER BY p.name";
    mModel.GetDatabase().execute(query.mText, query.mValues, &CollectAllTexts, &names);
}

void PresetBrowserController::QueryInstrumentNamesOfPreset(TextList& names, const std::string& prefix,
                                                           const std::string& presetName, const std::string& bankName)
{
    names.clear();
    SqlText query("SELECT DISTINCT i.name FROM Instruments i INNER JOIN Preset_Id pi ON i.key_id = pi.instrument_key "
                  "INNER JOIN Packs p ON p.key_id = pi.pack WHERE i.name LIKE ? || '%'",
                  {prefix});
    if (!presetName.empty())
        query += SqlText(" AND pi.name=? ", {presetName});
    if (!bankName.empty())
        query += SqlText(" AND p.name=? ", {bankName});
    query += " AND i.key_id IN (" + JoinKeys(mModel.GetInstruments()) + ") ORDER BY i.name";
    mModel.GetDatabase().execute(query.mText, query.mValues, &CollectAllTexts, &names);
}

std::string PresetBrowserController::GetDefaultPresetPath() const
{
    const std::string relative = "/" + GetInstrumentFullName(static_cast<unsigned>(mInstrument)) + "/Factory/Factory/Default";
    const std::string root = GetPresetRoot();
    std::error_code error;
    // The factory default lies in the read-only factory folder unless the user's root has its own.
    if (!mFactoryFolder.empty() && !std::filesystem::exists(root + relative, error))
        return mFactoryFolder + relative;
    return root + relative;
}

std::int32_t PresetBrowserController::FindCurrentPresetRow(const PresetBrowserModel& model, std::int32_t hintRow) const
{
    const auto& rows = model.mResults;
    const PresetDataId& current = model.mCurrentPreset;
    const auto matches = [&](const PresetResultRow& row) {
        return row.mIdentity.mPackName == current.mPackName && row.mIdentity.mName == current.mName;
    };
    if (hintRow >= 0 && static_cast<std::size_t>(hintRow) < rows.size() && matches(rows[static_cast<std::size_t>(hintRow)]))
        return hintRow;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (matches(rows[i]))
            return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace Kestova::JuceKestovaLib

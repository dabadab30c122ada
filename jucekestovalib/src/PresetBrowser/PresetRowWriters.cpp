// Preset rows, their filter values and links. Every value from a preset file goes in as a bound
// parameter; only schema names and fixed texts are part of the SQL text.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace Kestova::JuceKestovaLib {

namespace {

// Multi-row VALUES lists are cut into statements of at most this many rows (SQLite's limit on
// bound parameters is far above it).
constexpr std::size_t kRowsPerStatement = 200;

std::uint64_t FileTimeOrNow(const std::string& path)
{
    struct stat status{};
    if (::stat(path.c_str(), &status) == 0)
        return static_cast<std::uint64_t>(status.st_mtime);
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

std::int64_t ToKey(const std::string& text)
{
    return std::atoll(text.c_str());
}

// Runs "<head> (row), (row), ..." in chunks; each row is `rowText` with its values.
void RunRows(Database& database, const std::string& head, const std::string& rowText, std::size_t valuesPerRow,
             const SqlValues& values)
{
    const std::size_t rows = valuesPerRow == 0 ? 0 : values.size() / valuesPerRow;
    for (std::size_t first = 0; first < rows; first += kRowsPerStatement) {
        const std::size_t count = std::min(kRowsPerStatement, rows - first);
        std::string statement = head;
        for (std::size_t r = 0; r < count; ++r)
            statement += (r == 0 ? " (" : ", (") + rowText + ")";
        const auto begin = values.begin() + static_cast<std::ptrdiff_t>(first * valuesPerRow);
        database.execute(statement, SqlValues(begin, begin + static_cast<std::ptrdiff_t>(count * valuesPerRow)));
    }
}

} // namespace

std::string QuoteSqlList(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& item : list)
        text += (text.empty() ? "'" : ",'") + EscapeSqlQuotes(item) + "'";
    return text;
}

bool PresetBrowserController::OwnTransactionAllowed(bool useTransaction) const
{
    // The background pass has its own connection, so transactions never mix across threads.
    return useTransaction;
}

std::int64_t PresetBrowserController::QueryInt(const std::string& query, const SqlValues& values)
{
    std::string text;
    mModel.GetDatabase().execute(query, values, text);
    return std::atoll(text.c_str());
}

// ---- Batch writers -------------------------------------------------------------------------------

void PresetBrowserController::InsertInstruments(const std::set<std::int32_t>& instruments)
{
    SqlValues values;
    for (std::int32_t index : instruments) {
        const auto row = static_cast<unsigned>(index);
        values.insert(values.end(), {std::int64_t{index}, GetInstrumentName(row),
                                     std::to_string(GetInstrumentMajorVersion(row)),
                                     std::int64_t{GetInstrumentCategory(row)}});
    }
    RunRows(mModel.GetDatabase(), "INSERT OR IGNORE INTO Instruments (key_id, name, version, category_id) VALUES",
            "?, ?, ?, ?", 4, values);
}

void PresetBrowserController::InsertTypesV2(const std::set<std::string>& names)
{
    RunRows(mModel.GetDatabase(), "INSERT OR IGNORE INTO Types_V2 (name) VALUES", "?", 1,
            SqlValues(names.begin(), names.end()));
}

void PresetBrowserController::InsertTypes(const std::set<std::string>& names)
{
    RunRows(mModel.GetDatabase(), "INSERT OR IGNORE INTO Types (name) VALUES", "?", 1,
            SqlValues(names.begin(), names.end()));
}

void PresetBrowserController::InsertSubtypes(const std::set<std::pair<std::string, std::string>>& subtypesAndTypes)
{
    SqlValues values;
    std::map<std::string, std::string> typeKeys;
    for (const auto& [subtype, type] : subtypesAndTypes) {
        auto found = typeKeys.find(type);
        if (found == typeKeys.end())
            found = typeKeys.emplace(type, GetTypeKey(type)).first;
        values.insert(values.end(), {subtype, found->second});
    }
    RunRows(mModel.GetDatabase(), "INSERT OR IGNORE INTO Subtypes_V2 (name,type_key) VALUES", "?, ?", 2, values);
}

void PresetBrowserController::InsertSoundDesigners(const std::set<std::string>& names)
{
    RunRows(mModel.GetDatabase(), "INSERT OR IGNORE INTO Sound_Designers (name) VALUES", "?", 1,
            SqlValues(names.begin(), names.end()));
}

void PresetBrowserController::InsertPacks(const std::set<std::pair<std::string, bool>>& packs)
{
    SqlValues values;
    for (const auto& [name, factory] : packs)
        values.insert(values.end(), {name, std::int64_t{factory ? 1 : 0}});
    RunRows(mModel.GetDatabase(), "INSERT OR IGNORE INTO Packs (name,factory) VALUES", "?, ?", 2, values);
}

void PresetBrowserController::InsertCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics)
{
    SqlValues values;
    for (const auto& [category, names] : characteristics) {
        if (names.empty())
            continue;
        std::string typeKey = GetCharacteristicTypeKey(category);
        if (typeKey.empty()) {
            mModel.GetDatabase().execute("INSERT OR IGNORE INTO Characteristics_Types (name) VALUES (?)", {category});
            typeKey = GetCharacteristicTypeKey(category);
        }
        for (const std::string& name : names)
            values.insert(values.end(), {name, typeKey});
    }
    RunRows(mModel.GetDatabase(), "INSERT OR IGNORE INTO Characteristics (name, type_key) VALUES", "?, ?", 2, values);
}

void PresetBrowserController::InsertTags(const std::set<std::string>& tags)
{
    RunRows(mModel.GetDatabase(), "INSERT OR IGNORE INTO Tags (name) VALUES", "?", 1, SqlValues(tags.begin(), tags.end()));
}

void PresetBrowserController::InsertTags(const std::vector<std::string>& tags)
{
    RunRows(mModel.GetDatabase(), "INSERT OR IGNORE INTO Tags (name) VALUES", "?", 1, SqlValues(tags.begin(), tags.end()));
}

void PresetBrowserController::UpdatePresetsColumn(const std::vector<std::string>& keys, const std::string& column,
                                                  const SqlValue& value)
{
    if (keys.empty())
        return;
    if (!IsKnownColumn("Preset_Id", column) || column == "key_id") {
        CLog::LogMessage("database", LOG_ERROR, "UpdatePresetsColumn refused for column ", column);
        return;
    }
    SqlValues values{value};
    for (const std::string& key : keys)
        values.emplace_back(ToKey(key));
    mModel.GetDatabase().execute("UPDATE Preset_Id SET " + column + " = ? WHERE key_id IN (" +
                                     SqlPlaceholders(keys.size()) + ")",
                                 values);
}

// ---- Filter values -------------------------------------------------------------------------------

std::int64_t PresetBrowserController::GetOrCreatePack(const std::string& name, bool factory)
{
    if (name.empty())
        return 0;
    const std::int64_t flag = factory ? 1 : 0;
    mModel.GetDatabase().execute("INSERT OR IGNORE INTO Packs (name, factory) VALUES (?, ?)", {name, flag});
    return QueryInt("SELECT key_id FROM Packs WHERE name = ? AND factory = ?", {name, flag});
}

std::int64_t PresetBrowserController::GetOrCreateSoundDesigner(const std::string& name)
{
    if (name.empty())
        return 0;
    mModel.GetDatabase().execute("INSERT OR IGNORE INTO Sound_Designers (name) VALUES (?)", {name});
    return QueryInt("SELECT key_id FROM Sound_Designers WHERE name = ?", {name});
}

std::int64_t PresetBrowserController::GetOrCreateType(const std::string& name)
{
    if (name.empty())
        return 0;
    mModel.GetDatabase().execute("INSERT OR IGNORE INTO Types_V2 (name) VALUES (?)", {name});
    return QueryInt("SELECT key_id FROM Types_V2 WHERE name = ?", {name});
}

std::int64_t PresetBrowserController::GetOrCreateSubtype(const std::string& subtype, const std::string& type)
{
    if (type.empty())
        return 0;
    const std::string typeKey = GetTypeKey(type);
    mModel.GetDatabase().execute("INSERT OR IGNORE INTO Subtypes_V2 (name, type_key) VALUES (?, ?)", {subtype, typeKey});
    return QueryInt("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = ?", {subtype, typeKey});
}

std::string PresetBrowserController::GetTypeKey(const std::string& type)
{
    std::string key;
    mModel.GetDatabase().execute("SELECT key_id FROM Types_V2 WHERE name = ?", {type}, key);
    return key;
}

std::string PresetBrowserController::GetCharacteristicTypeKey(const std::string& category)
{
    if (category.empty())
        return {};
    std::string key;
    mModel.GetDatabase().execute("SELECT key_id FROM Characteristics_Types WHERE name = ?", {category}, key);
    return key;
}

void PresetBrowserController::RegisterInstrument(std::int32_t instrument)
{
    if (instrument == 0)
        return;
    const auto row = static_cast<unsigned>(instrument);
    mModel.GetDatabase().execute(
        "INSERT OR REPLACE INTO Instruments (key_id, name, version, category_id) VALUES (?, ?, ?, ?)",
        {std::int64_t{instrument}, GetInstrumentName(row), std::to_string(GetInstrumentMajorVersion(row)),
         std::int64_t{GetInstrumentCategory(row)}});
}

std::int64_t PresetBrowserController::GetVariationKey(std::int32_t variationIndex, std::int32_t instrument, bool create)
{
    std::string name;
    if (const InstrumentVariation* variation = FindInstrumentVariation(instrument)) {
        if (variationIndex < 0 || static_cast<std::size_t>(variationIndex) >= variation->mNames.size())
            return 1; // revisited by FixDefaultVariations
        name = variation->mNames[static_cast<std::size_t>(variationIndex)];
    } else {
        variationIndex = 0;
        name = GetInstrumentName(static_cast<unsigned>(instrument));
    }
    std::pair<int, std::string> row{0, ""};
    bool found = false;
    struct Target
    {
        std::pair<int, std::string>* mRow;
        bool* mFound;
    } target{&row, &found};
    mModel.GetDatabase().execute(
        "SELECT key_id,name FROM Variations WHERE variation_idx = ? AND instrument_id = ?",
        {std::int64_t{variationIndex}, std::int64_t{instrument}},
        [](void* data, int columns, char** texts, char** names) {
            auto* t = static_cast<Target*>(data);
            *t->mFound = true;
            return CollectIntAndText(t->mRow, columns, texts, names);
        },
        &target);
    if (!create)
        return row.first;
    if (found) {
        if (row.second != name)
            mModel.GetDatabase().execute("UPDATE Variations SET name=? WHERE key_id=?", {name, std::int64_t{row.first}});
        return row.first;
    }
    mModel.GetDatabase().execute("INSERT OR IGNORE INTO Variations (name, variation_idx, instrument_id) VALUES (?, ?, ?)",
                                 {name, std::int64_t{variationIndex}, std::int64_t{instrument}});
    return 0;
}

// ---- Preset rows -------------------------------------------------------------------------------

std::int64_t PresetBrowserController::addPresetFromFile(const PresetDataId& identity, const std::string& filePath,
                                                        std::uint64_t saveTime, bool useTransaction, bool hideInBrowser)
{
    std::optional<Database::Transaction> transaction;
    if (OwnTransactionAllowed(useTransaction))
        transaction.emplace(mModel.GetDatabase());
    try {
        if (saveTime == 0)
            saveTime = FileTimeOrNow(filePath);
        PresetRowKeys keys;
        keys.mPack = QueryInt("SELECT key_id FROM Packs WHERE name = ? AND factory = ?",
                              {identity.mPackName, std::int64_t{identity.mIsFactory ? 1 : 0}});
        keys.mSoundDesigner = QueryInt("SELECT key_id FROM Sound_Designers WHERE name = ?", {identity.mSoundDesigner});
        keys.mLegacyType = QueryInt("SELECT key_id FROM Types WHERE name = ?", {identity.mLegacyType});
        keys.mType = QueryInt("SELECT key_id FROM Types_V2 WHERE name = ?", {identity.mType});
        keys.mSubtype = QueryInt("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = ?",
                                 {identity.mSubtype, keys.mType});
        keys.mVariation = GetVariationKey(identity.mVariationIndex, identity.mInstrumentId, false);
        keys.mPart1Variation = GetVariationKey(identity.mInstrumentPart1VariationIdx, identity.mInstrumentPart1, false);
        keys.mPart2Variation = GetVariationKey(identity.mInstrumentPart2VariationIdx, identity.mInstrumentPart2, false);
        const std::int64_t key = InsertPresetRow(identity, keys, filePath, saveTime, hideInBrowser);
        const std::string keyText = std::to_string(key);
        InsertCharacteristics(identity.mCharacteristics);
        linkPresetToCharacteristics(identity.mCharacteristics, keyText, false);
        InsertTags(identity.mTags);
        LinkPresetToTags(identity.mTags, keyText, false);
        if (transaction)
            transaction->Commit();
        return key;
    } catch (...) {
        CLog::LogMessage("database", LOG_ERROR, "Error on addPresetFromFile ", PresetIdentityText(identity));
    }
    return -1;
}

std::int64_t PresetBrowserController::AddOrUpdatePreset(const PresetDataId& identity, const std::string& path,
                                                        std::uint64_t saveTime, bool useTransaction)
{
    const std::string filePath = NormalizePresetPath(path);
    std::optional<Database::Transaction> transaction;
    if (OwnTransactionAllowed(useTransaction))
        transaction.emplace(mModel.GetDatabase());
    if (saveTime == 0)
        saveTime = FileTimeOrNow(filePath);
    RegisterInstrument(identity.mInstrumentId);
    RegisterInstrument(identity.mInstrumentPart1);
    RegisterInstrument(identity.mInstrumentPart2);
    PresetRowKeys keys;
    keys.mPack = GetOrCreatePack(identity.mPackName, identity.mIsFactory);
    keys.mSoundDesigner = GetOrCreateSoundDesigner(identity.mSoundDesigner);
    keys.mType = GetOrCreateType(identity.mType);
    keys.mSubtype = GetOrCreateSubtype(identity.mSubtype, identity.mType);
    keys.mVariation = GetVariationKey(identity.mVariationIndex, identity.mInstrumentId, false);
    keys.mPart1Variation = GetVariationKey(identity.mInstrumentPart1VariationIdx, identity.mInstrumentPart1, false);
    keys.mPart2Variation = GetVariationKey(identity.mInstrumentPart2VariationIdx, identity.mInstrumentPart2, false);

    std::pair<std::string, bool> row{"", false};
    mModel.GetDatabase().execute("SELECT key_id, hide_in_browser FROM Preset_Id WHERE file_path = ?", {filePath},
                                 &CollectTextAndFlag, &row);
    std::int64_t key = 0;
    if (!row.first.empty()) {
        PresetRowUpdate update;
        update.mSoundDesigner = std::to_string(keys.mSoundDesigner);
        update.mType = std::to_string(keys.mType);
        update.mSubtype = std::to_string(keys.mSubtype);
        update.mPack = std::to_string(keys.mPack);
        update.mVariation = std::to_string(keys.mVariation);
        update.mName = identity.mName;
        update.mFilePath = filePath;
        update.mMode = std::to_string(identity.mMode);
        UpdatePresetRow(row.first, identity, update, saveTime, row.second, keys.mPart1Variation, keys.mPart2Variation);
        key = ToKey(row.first);
    } else {
        key = InsertPresetRow(identity, keys, filePath, saveTime, identity.mPlaylistPreset != 0);
    }
    const std::string keyText = std::to_string(key);
    InsertCharacteristics(identity.mCharacteristics);
    linkPresetToCharacteristics(identity.mCharacteristics, keyText, false);
    InsertTags(identity.mTags);
    LinkPresetToTags(identity.mTags, keyText, false);
    if (transaction)
        transaction->Commit();
    return key;
}

void PresetBrowserController::updatePresetFromFile(const PresetDataId& identity, const std::string& key,
                                                   std::uint64_t saveTime, bool hideInBrowser)
{
    try {
        PresetRowUpdate update;
        const std::int64_t type = QueryInt("SELECT key_id FROM Types_V2 WHERE name = ?", {identity.mType});
        update.mPack = std::to_string(QueryInt("SELECT key_id FROM Packs WHERE name = ? AND factory = ?",
                                               {identity.mPackName, std::int64_t{identity.mIsFactory ? 1 : 0}}));
        update.mSoundDesigner =
            std::to_string(QueryInt("SELECT key_id FROM Sound_Designers WHERE name = ?", {identity.mSoundDesigner}));
        update.mType = std::to_string(type);
        update.mSubtype = std::to_string(
            QueryInt("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = ?", {identity.mSubtype, type}));
        update.mVariation = std::to_string(GetVariationKey(identity.mVariationIndex, identity.mInstrumentId, false));
        update.mMode = std::to_string(identity.mMode);
        UpdatePresetRow(key, identity, update, saveTime, hideInBrowser,
                        GetVariationKey(identity.mInstrumentPart1VariationIdx, identity.mInstrumentPart1, false),
                        GetVariationKey(identity.mInstrumentPart2VariationIdx, identity.mInstrumentPart2, false));
        InsertCharacteristics(identity.mCharacteristics);
        linkPresetToCharacteristics(identity.mCharacteristics, key, false);
        InsertTags(identity.mTags);
        LinkPresetToTags(identity.mTags, key, false);
    } catch (...) {
        CLog::LogMessage("database", LOG_ERROR, "Error on updatePresetFromFile ", PresetIdentityText(identity));
    }
}

std::int64_t PresetBrowserController::InsertPresetRow(const PresetDataId& identity, const PresetRowKeys& keys,
                                                      const std::string& filePath, std::uint64_t saveTime,
                                                      bool hideInBrowser)
{
    Database& database = mModel.GetDatabase();
    // A row of the same path is replaced under a new key: its links go with it, so that none is
    // left pointing at the old key.
    const std::int64_t previous = QueryInt("SELECT key_id FROM Preset_Id WHERE file_path = ?", {filePath});
    if (previous != 0)
        for (const char* table : {"Preset_Characteristics", "Preset_Tags", "Preset_Metadata"})
            database.execute(std::string("DELETE FROM ") + table + " WHERE preset_key = ?", {previous});
    database.execute(
        "INSERT OR REPLACE INTO Preset_Id (name, type, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
        "instrument_variation_key_id, file_path, time_last_save, comment, mode, instrument_key_part1, "
        "instrument_key_part2, instrument_variation_part1_key_id, instrument_variation_part2_key_id, favorite, "
        "hide_in_browser) VALUES (" +
            SqlPlaceholders(18) + ")",
        {identity.mName, keys.mLegacyType, keys.mType, keys.mSubtype, std::int64_t{identity.mInstrumentId},
         keys.mSoundDesigner, keys.mPack, keys.mVariation, filePath, std::to_string(saveTime), identity.mComment,
         std::int64_t{identity.mMode}, std::int64_t{identity.mInstrumentPart1}, std::int64_t{identity.mInstrumentPart2},
         keys.mPart1Variation, keys.mPart2Variation, std::int64_t{identity.mIsFavorite ? 1 : 0},
         std::int64_t{hideInBrowser ? 1 : 0}});
    const std::int64_t key = QueryInt("SELECT key_id FROM Preset_Id WHERE file_path = ?", {filePath});
    WritePresetMetadata(std::to_string(key), identity.mMetadata);
    return key;
}

void PresetBrowserController::UpdatePresetRow(const std::string& key, const PresetDataId& identity,
                                              const PresetRowUpdate& update, std::uint64_t saveTime, bool hideInBrowser,
                                              std::int64_t part1Variation, std::int64_t part2Variation)
{
    std::string statement = "UPDATE Preset_Id SET time_last_save=?";
    SqlValues values{std::to_string(saveTime)};
    auto add = [&](const char* column, SqlValue value) {
        statement += std::string(", ") + column + "=?";
        values.push_back(std::move(value));
    };
    if (!update.mSoundDesigner.empty())
        add("sound_designer", ToKey(update.mSoundDesigner));
    add("favorite", std::int64_t{identity.mIsFavorite ? 1 : 0});
    if (update.mUpdateComment)
        add("comment", identity.mComment);
    if (!update.mType.empty())
        add("type_v2", ToKey(update.mType));
    if (!update.mSubtype.empty())
        add("subtype_v2", ToKey(update.mSubtype));
    if (!update.mPack.empty())
        add("pack", ToKey(update.mPack));
    if (!update.mVariation.empty())
        add("instrument_variation_key_id", ToKey(update.mVariation));
    if (!update.mName.empty())
        add("name", update.mName);
    if (!update.mFilePath.empty())
        add("file_path", update.mFilePath);
    if (!update.mMode.empty())
        add("mode", ToKey(update.mMode));
    add("instrument_key", std::int64_t{identity.mInstrumentId});
    add("instrument_key_part1", std::int64_t{identity.mInstrumentPart1});
    add("instrument_key_part2", std::int64_t{identity.mInstrumentPart2});
    add("instrument_variation_part1_key_id", part1Variation);
    add("instrument_variation_part2_key_id", part2Variation);
    add("hide_in_browser", std::int64_t{hideInBrowser ? 1 : 0});
    statement += " WHERE key_id = ?";
    values.emplace_back(ToKey(key));
    mModel.GetDatabase().execute(statement, values);
    if (update.mWriteMetadata)
        WritePresetMetadata(key, identity.mMetadata);
}

bool PresetBrowserController::linkPresetToCharacteristics(
    const std::map<std::string, std::vector<std::string>>& characteristics, const std::string& key, bool useTransaction)
{
    Database& database = mModel.GetDatabase();
    std::optional<Database::Transaction> transaction;
    if (OwnTransactionAllowed(useTransaction))
        transaction.emplace(database);
    const std::int64_t presetKey = ToKey(key);
    const std::string linksOfCategory =
        "DELETE FROM Preset_Characteristics WHERE preset_key = ? AND characteristic_key IN (SELECT c.key_id FROM "
        "Characteristics c INNER JOIN Characteristics_Types ct ON ct.key_id = c.type_key WHERE ct.name ";
    if (!characteristics.empty()) {
        SqlValues values{presetKey};
        for (const auto& entry : characteristics)
            values.emplace_back(entry.first);
        database.execute(linksOfCategory + "NOT IN (" + SqlPlaceholders(characteristics.size()) + "))", values);
    }
    for (const auto& [category, names] : characteristics) {
        if (names.empty()) {
            database.execute(linksOfCategory + "= ?)", {presetKey, category});
            continue;
        }
        const std::string typeKey = GetCharacteristicTypeKey(category);
        SqlValues values(names.begin(), names.end());
        values.emplace_back(typeKey);
        TextList keys;
        database.execute("SELECT key_id FROM Characteristics WHERE name IN (" + SqlPlaceholders(names.size()) +
                             ") AND type_key = ?",
                         values, &CollectAllTexts, &keys);
        if (keys.size() != names.size()) {
            CLog::LogMessage("database", LOG_ERROR, "Some characteristics are missing in the database");
            return false; // an own transaction rolls back
        }
        SqlValues keep{presetKey, category};
        for (const std::string& k : keys)
            keep.emplace_back(ToKey(k));
        database.execute(linksOfCategory + "= ? AND c.key_id NOT IN (" + SqlPlaceholders(keys.size()) + "))", keep);
        SqlValues pairs;
        for (const std::string& k : keys)
            pairs.insert(pairs.end(), {presetKey, ToKey(k)});
        RunRows(database, "INSERT OR IGNORE INTO Preset_Characteristics (preset_key, characteristic_key) VALUES", "?, ?",
                2, pairs);
    }
    if (transaction)
        transaction->Commit();
    return true;
}

bool PresetBrowserController::LinkPresetToTags(const std::vector<std::string>& tags, const std::string& key,
                                               bool useTransaction)
{
    Database& database = mModel.GetDatabase();
    std::optional<Database::Transaction> transaction;
    if (OwnTransactionAllowed(useTransaction))
        transaction.emplace(database);
    const std::int64_t presetKey = ToKey(key);
    if (tags.empty()) {
        database.execute("DELETE FROM Preset_Tags WHERE preset_key = ?", {presetKey});
    } else {
        TextList keys;
        database.execute("SELECT key_id FROM Tags WHERE name IN (" + SqlPlaceholders(tags.size()) + ")",
                         SqlValues(tags.begin(), tags.end()), &CollectAllTexts, &keys);
        if (keys.size() != tags.size()) {
            CLog::LogMessage("database", LOG_ERROR, "Some characteristics are missing in the database");
            return false;
        }
        SqlValues keep{presetKey};
        SqlValues pairs;
        for (const std::string& k : keys) {
            keep.emplace_back(ToKey(k));
            pairs.insert(pairs.end(), {presetKey, ToKey(k)});
        }
        database.execute("DELETE FROM Preset_Tags WHERE preset_key = ? AND tag_key NOT IN (" +
                             SqlPlaceholders(keys.size()) + ")",
                         keep);
        RunRows(database, "INSERT OR IGNORE INTO Preset_Tags (preset_key, tag_key) VALUES", "?, ?", 2, pairs);
    }
    if (transaction)
        transaction->Commit();
    return true;
}

void PresetBrowserController::WritePresetMetadata(const std::string& key, const std::map<std::string, std::string>& metadata)
{
    Database& database = mModel.GetDatabase();
    const std::int64_t presetKey = ToKey(key);
    database.execute("DELETE FROM Preset_Metadata WHERE preset_key = ?", {presetKey});
    SqlValues values;
    for (const auto& [name, value] : metadata)
        values.insert(values.end(), {presetKey, name, value});
    RunRows(database, "INSERT OR REPLACE INTO Preset_Metadata (preset_key, name, value) VALUES", "?, ?, ?", 3, values);
}

void PresetBrowserController::DeleteUnusedFilterValues(bool useTransaction)
{
    std::optional<Database::Transaction> transaction;
    if (OwnTransactionAllowed(useTransaction))
        transaction.emplace(mModel.GetDatabase());
    DeleteUnreferencedRows("Packs", "pack", "Preset_Id", "name != 'User'");
    DeleteUnreferencedRows("Types", "type", "Preset_Id", "");
    DeleteUnreferencedRows("Types_V2", "type_v2", "Preset_Id", "");
    DeleteUnreferencedRows("Subtypes_V2", "subtype_v2", "Preset_Id", "");
    DeleteUnreferencedRows("Sound_Designers", "sound_designer", "Preset_Id", "");
    DeleteUnreferencedRows("Characteristics", "characteristic_key", "Preset_Characteristics", "");
    DeleteUnreferencedRows("Characteristics_Types", "type_key", "Characteristics", "");
    DeleteUnreferencedRows("Tags", "tag_key", "Preset_Tags", "");
    if (transaction)
        transaction->Commit();
}

void PresetBrowserController::DeleteUnreferencedRows(const std::string& table, const std::string& column,
                                                     const std::string& referencingTable, const std::string& condition)
{
    if (!IsKnownColumn(table, "key_id") || !IsKnownColumn(referencingTable, column)) {
        CLog::LogMessage("database", LOG_ERROR, "DeleteUnreferencedRows refused for ", table, " / ", referencingTable,
                         ".", column);
        return;
    }
    // NULLs in the referencing column would make NOT IN match nothing.
    mModel.GetDatabase().execute("DELETE FROM " + table + " WHERE key_id NOT IN (SELECT DISTINCT " + column + " FROM " +
                                 referencingTable + " WHERE " + column + " IS NOT NULL)" +
                                 (condition.empty() ? "" : " AND " + condition));
}

} // namespace Kestova::JuceKestovaLib

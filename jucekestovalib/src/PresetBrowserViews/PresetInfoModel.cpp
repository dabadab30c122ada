// What the preset info viewer shows, and the database work of its edits.

#include "jucekestovalib/src/PresetBrowserViews/PresetInfoModel.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/PresetCharacteristicsTaxonomy.h"
#include "jucekestovalib/src/PresetBrowser/Database.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserCombobox.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace Kestova::JuceKestovaLib {

namespace {

// Accepts the whole text as a positive decimal number or gives nothing: "42" yields 42, while
// "42x" stops before the end, "0" and "-3" fail the range test, and a number too large for 64 bits
// comes back as an error.
std::optional<std::int64_t> KeyNumber(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value <= 0)
        return std::nullopt;
    return value;
}

// One bound value per key, in order. A statement that uses it needs exactly keys.size()
// placeholders, so callers build both from the same vector.
SqlValues Bound(const std::vector<std::int64_t>& keys)
{
    SqlValues values;
    for (const std::int64_t key : keys)
        values.emplace_back(key);
    return values;
}

// The columns of the selection query, in the summary's field order.
struct SelectionRow
{
    std::string mKey;
    std::array<std::string, PresetSelectionInfo::kFieldCount> mFields;
};

// Appends one result row to the vector behind `target`. The width test comes first because the
// loop reads texts[1] to texts[12]; a row that does not have 13 columns is refused. Database NULLs
// become empty strings.
int CollectSelectionRows(void* target, int columns, char** texts, char**)
{
    auto& rows = *static_cast<std::vector<SelectionRow>*>(target);
    if (columns != PresetSelectionInfo::kFieldCount + 1)
        return 1;
    SelectionRow row;
    row.mKey = texts[0] != nullptr ? texts[0] : "";
    for (int i = 0; i < PresetSelectionInfo::kFieldCount; ++i)
        row.mFields[static_cast<std::size_t>(i)] = texts[i + 1] != nullptr ? texts[i + 1] : "";
    rows.push_back(std::move(row));
    return 0;
}

bool Holds(const TextList& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

// ---- The summary ----------------------------------------------------------------------------------

void PresetSelectionInfo::Clear()
{
    // The array keeps its size, so each field is emptied in place. The mixed bits must be reset
    // with the fields, since Merge ignores every value for a field still marked mixed.
    for (std::string& field : mFields)
        field.clear();
    mKeys.clear();
    mCharacteristics.clear();
    mFactory = false;
    mHidden = false;
    mMixed = 0;
}

// Each field owns the bit at its enum value: kPackKey is 5, so its mask is 32. The text of the
// field is left as it is.
void PresetSelectionInfo::SetMixed(Field field, bool mixed)
{
    if (mixed)
        mMixed |= 1u << field;
    else
        mMixed &= ~(1u << field);
}

void PresetSelectionInfo::Merge(Field field, const std::string& value)
{
    std::string& stored = mFields[field];
    // The mixed test keeps the result independent of later rows. Merging "Bass", "Bass", "Lead",
    // "Pad" clears the field at "Lead"; without this test, "Pad" would then be stored in the empty
    // field as if all presets shared it.
    if (IsMixed(field) || value == stored)
        return;
    if (!stored.empty()) {
        stored.clear();
        SetMixed(field, true);
        return;
    }
    stored = value;
}

// ---- Reading --------------------------------------------------------------------------------------

PresetInfoModel::PresetInfoModel(WrapperLib::PluginBrowserController& controller,
                                 WrapperLib::IPresetManager& presetManager)
    : mController(controller), mPresetManager(presetManager)
{
}

// Turns list rows into keys, reads one database row per preset and folds them field by field
// through Merge. When no row is in range or the query finds nothing, the summary stays cleared.
void PresetInfoModel::LoadSelection(const std::vector<int>& rows)
{
    mSummary.Clear();
    const auto& results = mController.GetModel().mResults;
    std::vector<std::int64_t> keys;
    for (const int row : rows)
        if (row >= 0 && static_cast<std::size_t>(row) < results.size())
            keys.push_back(results[static_cast<std::size_t>(row)].mKey);
    if (keys.empty())
        return;
    // Shared by both statements below, so each of them must be bound to the same `keys`.
    const std::string in = " IN (" + SqlPlaceholders(keys.size()) + ")";
    std::vector<SelectionRow> found;
    // Columns in the summary's field order after the key.
    mController.GetModel().GetDatabase().execute(
        "SELECT pi.key_id, pi.name, pi.type_v2, t.name, pi.subtype_v2, st.name, pi.pack, p.name, sd.name, i.key_id, "
        "pi.favorite, pi.file_path, pi.comment FROM Preset_Id pi INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 "
        "INNER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER JOIN Instruments i ON i.key_id = "
        "pi.instrument_key INNER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer INNER JOIN Packs p ON "
        "p.key_id = pi.pack WHERE pi.key_id" + in,
        Bound(keys), &CollectSelectionRows, &found);
    if (found.empty())
        return;
    for (const SelectionRow& row : found) {
        // Keys come from the rows found, not from the request: the inner joins drop a preset that
        // lacks, say, its sound designer row, and the order is the database's. mKeys may therefore
        // be shorter than `rows` and must not be matched to it by position.
        mSummary.mKeys.push_back(row.mKey);
        for (int i = 0; i < PresetSelectionInfo::kFieldCount; ++i)
            mSummary.Merge(static_cast<PresetSelectionInfo::Field>(i), row.mFields[static_cast<std::size_t>(i)]);
    }
    TextList factory;
    mController.GetModel().GetDatabase().execute(
        "SELECT factory FROM Packs WHERE key_id IN (SELECT DISTINCT pack FROM Preset_Id WHERE key_id" + in + ")",
        Bound(keys), &CollectAllTexts, &factory);
    // One factory pack among the shown presets is enough to set the flag for the whole selection.
    mSummary.mFactory = Holds(factory, "1");
}

// Copies the given summary, then replaces its keys with the one looked up. A file path together
// with the name identifies the preset; without a path, the search goes by pack, instrument, name
// and the factory and hidden flags.
void PresetInfoModel::LoadCurrentPresetKey(const PresetSelectionInfo& summary)
{
    mSummary = summary;
    mSummary.mKeys.clear();
    using F = PresetSelectionInfo;
    std::string key;
    Database& database = mController.GetModel().GetDatabase();
    if (!summary.Get(F::kFilePath).empty()) {
        database.execute("SELECT pi.key_id FROM Preset_Id pi WHERE pi.file_path = ? AND pi.name = ?",
                         {summary.Get(F::kFilePath), summary.Get(F::kName)}, key);
    } else {
        // Bound three times below, because the preset matches when the instrument is its main one
        // or either of its two parts. The values must stay in the order of the question marks.
        const std::string& instrument = summary.Get(F::kInstrumentKey);
        database.execute("SELECT pi.key_id FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack INNER JOIN "
                         "Instruments i ON i.key_id = pi.instrument_key WHERE p.name = ? AND (i.key_id = ? OR "
                         "pi.instrument_key_part1 = ? OR pi.instrument_key_part2 = ?) AND pi.name = ? AND p.factory = ? "
                         "AND pi.hide_in_browser = ?",
                         {summary.Get(F::kPackName), instrument, instrument, instrument, summary.Get(F::kName),
                          std::int64_t{summary.mFactory ? 1 : 0}, std::int64_t{summary.mHidden ? 1 : 0}},
                         key);
    }
    // An unsuccessful lookup leaves an empty key here, so the shown count is still 1.
    // GetCharacteristics recognises that state.
    mSummary.mKeys.push_back(key);
}

// An index inside mKeys selects that key alone; any other index, such as -1, selects all. Texts
// that are not valid keys are skipped, so the result can be empty.
std::vector<std::int64_t> PresetInfoModel::KeyNumbers(int index) const
{
    std::vector<std::int64_t> keys;
    const auto& all = mSummary.mKeys;
    if (index >= 0 && static_cast<std::size_t>(index) < all.size()) {
        if (const auto key = KeyNumber(all[static_cast<std::size_t>(index)]))
            keys.push_back(*key);
        // Returns even when the key was not valid, so that asking for one preset never widens to
        // all of them.
        return keys;
    }
    for (const std::string& text : all)
        if (const auto key = KeyNumber(text))
            keys.push_back(*key);
    return keys;
}

void PresetInfoModel::GetCharacteristics(GroupedTexts& characteristics, int index)
{
    // With no database key to ask for, the characteristics carried by the summary itself are the
    // answer, whatever `index` says.
    if (mSummary.mKeys.empty() || (mSummary.mKeys.size() == 1 && mSummary.mKeys.front().empty())) {
        characteristics = mSummary.mCharacteristics;
        return;
    }
    const std::vector<std::int64_t> keys = KeyNumbers(index);
    if (keys.empty())
        return;
    mController.GetModel().GetDatabase().execute(
        "SELECT DISTINCT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON ct.key_id = "
        "c.type_key INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id WHERE pc.preset_key IN (" +
            SqlPlaceholders(keys.size()) + ") ORDER BY c.name ASC",
        Bound(keys), &CollectGroupedTexts, &characteristics);
}

// The tags of several presets come back as a union, each name once. Unlike GetCharacteristics
// there is no fallback to the summary: without a valid key `tags` is left untouched.
void PresetInfoModel::GetTags(TextList& tags, int index)
{
    const std::vector<std::int64_t> keys = KeyNumbers(index);
    if (keys.empty())
        return;
    mController.GetModel().GetDatabase().execute(
        "SELECT DISTINCT ta.name FROM Tags ta INNER JOIN Preset_Tags pt ON pt.tag_key = ta.key_id WHERE pt.preset_key "
        "IN (" + SqlPlaceholders(keys.size()) + ") ORDER BY ta.name ASC",
        Bound(keys), &CollectAllTexts, &tags);
}

TextList PresetInfoModel::GetAllUsedTags()
{
    // The comparison in ORDER BY gives 1 for the bound tag and 0 for the others, so descending
    // order puts that tag first. The inner joins leave out tags that no preset uses.
    TextList tags;
    mController.GetModel().GetDatabase().execute(
        "SELECT DISTINCT ta.name FROM Tags ta INNER JOIN Preset_Tags pt ON pt.tag_key = ta.key_id INNER JOIN Preset_Id "
        "pi ON pi.key_id = pt.preset_key INNER JOIN Instruments i ON i.key_id = pi.instrument_key ORDER BY ta.name == ? "
        "DESC, LOWER(ta.name) ASC",
        {std::string(VintageFactoryTag)}, &CollectAllTexts, &tags);
    return tags;
}

// The flag is part of the match, so a factory bank and a user bank of the same name have separate
// keys. An empty result means no such bank.
std::string PresetInfoModel::GetPackKey(const std::string& bankName, bool factory)
{
    std::string key;
    if (bankName.empty())
        return key;
    mController.GetModel().GetDatabase().execute("SELECT key_id FROM Packs WHERE name = ? AND factory = ?",
                                                 {bankName, std::int64_t{factory ? 1 : 0}}, key);
    return key;
}

std::string PresetInfoModel::GetSubtypeKey(const std::string& subtypeName, const std::string& typeName)
{
    // The subtype is searched within its type, as the same subtype name may occur under several
    // types. An unknown type ends the search with an empty key.
    const std::string typeKey = mController.GetTypeKey(typeName);
    std::string key;
    if (typeKey.empty())
        return key;
    mController.GetModel().GetDatabase().execute("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = ?",
                                                 {subtypeName, typeKey}, key);
    return key;
}

// ---- Writing --------------------------------------------------------------------------------------

void PresetInfoModel::CommitSelectorValue(BrowserCombobox& selector, const std::string& category,
                                          const std::string& parentType)
{
    const int index = selector.GetSelectedIndex();
    const TextList& items = selector.GetItems();
    const std::string text = selector.GetEditorText();
    // An existing entry picked unchanged needs no write. Index 0 and the "Types" category go on
    // regardless.
    if (index >= 0 && static_cast<std::size_t>(index) < items.size() && items[static_cast<std::size_t>(index)] == text &&
        index != 0 && category != "Types")
        return;
    // Empty text is only let through for "Subtypes", where nothing is written and the list is just
    // reloaded.
    if (text.empty() && category != "Subtypes")
        return;
    const bool soundDesign = mController.IsSoundDesignMode();
    if (category == "Packs") {
        // The existence test looks at the name alone, so a name already held by either kind of
        // bank adds no row. The sound design mode decides the factory flag of a new one.
        mController.GetModel().GetDatabase().execute(
            "INSERT INTO Packs (name, factory) SELECT ?, ? WHERE NOT EXISTS (SELECT name FROM Packs WHERE name = ?)",
            {text, std::int64_t{soundDesign ? 1 : 0}, text});
        GetPackKey(text, soundDesign);
    } else if (category == "Types" && !parentType.empty()) {
        // Here `text` is the subtype and `parentType` its type, which is created first so that the
        // subtype has a parent.
        mController.GetOrCreateType(parentType);
        mController.GetOrCreateSubtype(text, parentType);
    }
    selector.ReloadItems();
    // Keeps the entered text on display when the reloaded list does not contain it.
    if (!Holds(selector.GetItems(), text))
        selector.SetText(text);
}

void PresetInfoModel::LinkCharacteristics(const GroupedTexts& characteristics, const std::vector<PresetInfoItem>& items)
{
    // Inserted before any linking, so that new values exist when presets are linked to them.
    mController.InsertCharacteristics(characteristics);
    const std::size_t shown = mSummary.mKeys.size();
    if (shown == 1) {
        mController.linkPresetToCharacteristics(characteristics, mSummary.mKeys.front(), true);
        return;
    }
    // Values are sorted by name alone; the category plays no part in this choice.
    std::set<std::string> unselected, selected;
    for (const PresetInfoItem& item : items)
        (item.mSelected ? selected : unselected).insert(item.mValue);
    for (std::size_t i = 0; i < shown; ++i) {
        GroupedTexts own;
        // Passing the position reads this preset's own values. The default index would give the
        // union, and every preset would receive the others' values.
        GetCharacteristics(own, static_cast<int>(i));
        for (auto& [category, values] : own)
            values.erase(std::remove_if(values.begin(), values.end(),
                                        [&](const std::string& v) { return unselected.count(v) != 0; }),
                         values.end());
        // The additions are taken from `characteristics` because the items carry no category. With
        // "Warm" selected and "Dark" unselected, a preset holding Warm and Dark keeps Warm, and
        // one holding Bright ends with Bright and Warm.
        for (const auto& [category, values] : characteristics)
            for (const std::string& value : values)
                if (selected.count(value) != 0 && !Holds(own[category], value))
                    own[category].push_back(value);
        mController.linkPresetToCharacteristics(own, mSummary.mKeys[i], true);
    }
}

// With several presets shown, `tags` only feeds the insertion and `items` decides the links; with
// one, `tags` is the full set and `items` is not used.
void PresetInfoModel::LinkTags(const TextList& tags, const std::vector<PresetInfoItem>& items)
{
    mController.InsertTags(tags);
    const std::size_t shown = mSummary.mKeys.size();
    if (shown == 1) {
        mController.LinkPresetToTags(tags, mSummary.mKeys.front(), true);
        return;
    }
    for (std::size_t i = 0; i < shown; ++i) {
        TextList own;
        GetTags(own, static_cast<int>(i));
        for (const PresetInfoItem& item : items) {
            // Searched anew for each item, since the erase or push_back of the previous turn may
            // have invalidated the iterator. The search also prevents a tag the preset already has
            // from being added twice.
            const auto at = std::find(own.begin(), own.end(), item.mValue);
            if (!item.mSelected && at != own.end())
                own.erase(at);
            else if (item.mSelected && at == own.end())
                own.push_back(item.mValue);
        }
        mController.LinkPresetToTags(own, mSummary.mKeys[i], true);
    }
}

} // namespace Kestova::JuceKestovaLib

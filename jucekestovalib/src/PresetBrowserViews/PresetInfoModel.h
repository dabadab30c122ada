#pragma once

// What the preset info viewer shows: the identity of the loaded preset, or the common identity
// of the presets selected in the result list (a field the shown presets do not share is "mixed"
// and shown empty), with the database reads and writes the viewer's edits need beside it. Every
// value from the user or a file reaches SQL bound to a parameter. Message thread only.

#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
class PluginBrowserController;
} // namespace Kestova::WrapperLib

namespace Kestova::JuceKestovaLib {

class BrowserCombobox;

// One value per field, or the field's mixed bit when the shown presets differ.
struct PresetSelectionInfo
{
    enum Field : std::int32_t
    {
        kName = 0,
        kTypeKey = 1,
        kTypeName = 2,
        kSubtypeKey = 3,
        kSubtypeName = 4,
        kPackKey = 5,
        kPackName = 6,
        kSoundDesigner = 7,
        kInstrumentKey = 8,
        kFavorite = 9, // "1" or "0"
        kFilePath = 10,
        kComment = 11,
        kFieldCount = 12,
    };

    std::array<std::string, kFieldCount> mFields;
    std::vector<std::string> mKeys; // database keys of the shown presets, in decimal
    GroupedTexts mCharacteristics;
    bool mFactory = false;
    bool mHidden = false;
    std::uint32_t mMixed = 0;

    void Clear();
    // A value that differs from a stored one empties the field and marks it mixed; into an empty
    // field it is stored (an empty value followed by another one is therefore not mixed).
    void Merge(Field field, const std::string& value);
    bool IsMixed(Field field) const { return (mMixed >> field & 1u) != 0; }
    void SetMixed(Field field, bool mixed);
    const std::string& Get(Field field) const { return mFields[field]; }
    void Set(Field field, std::string value) { mFields[field] = std::move(value); }
};

// A set item's value and whether it is selected (the viewer's characteristics and tag edits).
struct PresetInfoItem
{
    std::string mValue;
    bool mSelected = false;
};

class PresetInfoModel
{
public:
    PresetInfoModel(WrapperLib::PluginBrowserController& controller, WrapperLib::IPresetManager& presetManager);

    PresetSelectionInfo& GetSummary() { return mSummary; }
    const PresetSelectionInfo& GetSummary() const { return mSummary; }
    std::size_t GetShownCount() const { return mSummary.mKeys.size(); }

    // The summary of the presets at `rows` of the result list (rows outside it skipped).
    void LoadSelection(const std::vector<int>& rows);
    // The loaded preset's summary; its key is looked up and appended (also when none is found).
    void LoadCurrentPresetKey(const PresetSelectionInfo& summary);

    // Characteristics and tags of the shown presets (of the one at `index` when it names one).
    void GetCharacteristics(GroupedTexts& characteristics, int index = -1);
    void GetTags(TextList& tags, int index = -1);
    // Every tag some preset carries, "Vintage Factory" first, then by lower-cased name.
    TextList GetAllUsedTags();

    std::string GetPackKey(const std::string& bankName, bool factory);
    std::string GetSubtypeKey(const std::string& subtypeName, const std::string& typeName);

    // Takes a selector's typed or chosen value into the database: a new bank is created, a new
    // subtype under its type; the selector's list is read again.
    void CommitSelectorValue(BrowserCombobox& selector, const std::string& category, const std::string& parentType);

    // Writes the edited characteristics (category -> values) or tags: one shown preset takes them
    // as they are; with several, each keeps its own values except those the items unselect, and
    // gains those they select.
    void LinkCharacteristics(const GroupedTexts& characteristics, const std::vector<PresetInfoItem>& items);
    void LinkTags(const TextList& tags, const std::vector<PresetInfoItem>& items);

private:
    std::vector<std::int64_t> KeyNumbers(int index) const;

    WrapperLib::PluginBrowserController& mController;
    WrapperLib::IPresetManager& mPresetManager;
    PresetSelectionInfo mSummary;
};

} // namespace Kestova::JuceKestovaLib

// Edits of every preset of the working list at once (name affixes and capitals, macros, the
// instrument), the parameter filter and the bulk set. The changed presets of one operation
// replace their files together: when one cannot be written, none is.

#include "jucekestovalib/src/SoundDesignManager/ControllerSoundDesigner.h"
#include "jucekestovalib/src/SoundDesignManager/ExportFormats.h"
#include "jucekestovalib/src/SoundDesignManager/HostLock.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <sstream>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace {

// The first capital of a word stays and later ones go to lower case until a space or underscore:
// "BASS LEAD_TWO" gives "Bass Lead_Two". Only a capital opens a word, so "aBC" becomes "aBc", and
// digits or hyphens do not close one, so "A-B" becomes "A-b". Bytes outside A to Z pass unchanged,
// which keeps UTF-8 letters whole.
std::string FormatName(const std::string& name)
{
    std::string result = name;
    bool insideWord = false;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            if (insideWord)
                c = static_cast<char>(c + 32);
            insideWord = true;
        } else if (c == ' ' || c == '_') {
            insideWord = false;
        }
    }
    return result;
}

} // namespace

// Every record is read and edited in memory first, and ReplacePresets writes them in one step at
// the end. A cancel seen in the loop therefore leaves all files as they were. A preset that cannot
// be read is left out of the batch while the others go on.
void ControllerSoundDesigner::SetAffix(bool prefix, bool add, const std::string& affix)
{
    SetStatus(kStatusBusy, "Setting Affix");
    const std::vector<PresetDataId> list = GetPresetsOfSelectedPack();
    std::vector<PresetReplacement> items;
    for (const PresetDataId& identity : list) {
        if (Cancelled())
            return;
        ReadPreset preset = ReadListedPreset(identity);
        if (preset.mRead) {
            // A reference into the record, so the edit lands in what is queued below. Adding "KV "
            // as a prefix turns "Pad" into "KV Pad"; removing an empty affix changes nothing.
            std::string& name = preset.mRecord.mId.mName;
            if (add)
                name = prefix ? affix + name : name + affix;
            else if (const auto at = name.find(affix); !affix.empty() && at != std::string::npos)
                name.erase(at, affix.size());
            items.push_back({preset.mPath, std::move(preset.mRecord), {}});
        } else {
            SetStatus(kStatusError, "Error when loading preset");
        }
        // Unread presets count too, so four presets add 0.25 each and reach 1. The division sits
        // inside the loop, where the list cannot be empty.
        AddProgress(mProgress, 1.0 / static_cast<double>(list.size()));
    }
    std::string error;
    if (ReplacePresets(items, error))
        SetStatus(kStatusDone, "Affix Changed");
    else
        SetStatus(kStatusError, "No preset changed: " + error);
}

// Works like SetAffix: collect, then replace together, with a cancel in the loop writing nothing.
// A name that is already in the right form comes out the same, but its record is still queued.
void ControllerSoundDesigner::FormatNames()
{
    SetStatus(kStatusBusy, "Setting AAA -> Aaa");
    const std::vector<PresetDataId> list = GetPresetsOfSelectedPack();
    std::vector<PresetReplacement> items;
    for (const PresetDataId& identity : list) {
        if (Cancelled())
            return;
        ReadPreset preset = ReadListedPreset(identity);
        if (preset.mRead) {
            preset.mRecord.mId.mName = FormatName(preset.mRecord.mId.mName);
            items.push_back({preset.mPath, std::move(preset.mRecord), {}});
        } else {
            SetStatus(kStatusError, "Error when loading preset");
        }
        AddProgress(mProgress, 1.0 / static_cast<double>(list.size()));
    }
    std::string error;
    if (ReplacePresets(items, error))
        SetStatus(kStatusDone, "Conversion Done");
    else
        SetStatus(kStatusError, "No preset changed: " + error);
}

// Runs as a direct operation: the guard refuses any task state but idle, so a call from inside an
// asynchronous RunTask body would be turned away.
void ControllerSoundDesigner::ResetMacros()
{
    if (RefuseWhileTaskRuns())
        return;
    SetStatus(kStatusBusy, "Reseting Macros");
    const std::vector<PresetDataId> list = GetPresetsOfSelectedPack();
    std::vector<PresetReplacement> items;
    for (const PresetDataId& identity : list) {
        ReadPreset preset = ReadListedPreset(identity);
        // One unreadable preset ends the whole operation, unlike the other edits, which skip it.
        // The batch has not been written yet, so no file has changed.
        if (!preset.mRead) {
            SetStatus(kStatusError, "Error when loading preset " + identity.mName);
            NotifyObservers();
            return;
        }
        // The preset's own macros and those of its two parts.
        for (std::int32_t part = 0; part <= 2; ++part)
            preset.mRecord.ResetMacros(part);
        // A multi of the multi-instrument host playing two instruments goes through the plug-in:
        // it plays the preset, its parts' macros take their default names, and what it holds then
        // (the parts' macro entries stripped) is what the file keeps.
        const PresetDataId& id = preset.mRecord.mId;
        if (id.mMode == 1 && (id.mInstrumentId == kInstrumentHostV4 || id.mInstrumentId == kInstrumentHostV5) &&
            id.mInstrumentPart1 != 0 && id.mInstrumentPart2 != 0) {
            // A missing preset manager is reported like a failed load. Presets handled earlier are
            // only queued, so this return leaves their files alone too.
            if (mPresetManager == nullptr || !mPresetManager->Load(preset.mRecord, 0)) {
                SetStatus(kStatusError, "Error when loading preset " + identity.mName);
                NotifyObservers();
                return;
            }
            mPresetManager->ResetMacroNames(1);
            mPresetManager->ResetMacroNames(2);
            // The order matters: the names are reset in the plug-in before its state is copied
            // out, and the part entries are stripped from the copy, not from what is playing.
            PresetData played;
            mPresetManager->GetCurrentPresetData(played);
            played.ResetMacros(1);
            played.ResetMacros(2);
            // Only these five members come from the plug-in; everything else in the record stays
            // as read from the file. The path was found before the load and is still the one
            // replaced.
            preset.mRecord.mValues = std::move(played.mValues);
            preset.mRecord.mStringValues = std::move(played.mStringValues);
            preset.mRecord.mId = std::move(played.mId);
            preset.mRecord.mParts = std::move(played.mParts);
            preset.mRecord.mPartChildren = std::move(played.mPartChildren);
        }
        items.push_back({preset.mPath, std::move(preset.mRecord), {}});
        AddProgress(mProgress, 1.0 / static_cast<double>(list.size()));
    }
    std::string error;
    if (ReplacePresets(items, error))
        SetStatus(kStatusDone, "Reset Macros Done");
    else
        SetStatus(kStatusError, "No preset changed: " + error);
    NotifyObservers();
}

// A preset that cannot be read does not stop the others: the readable ones are changed, and the
// closing status reports both the failed read and the new instrument.
void ControllerSoundDesigner::SetInstrumentId(std::int32_t instrument)
{
    const std::vector<PresetDataId> list = GetPresetsOfSelectedPack();
    std::vector<PresetReplacement> items;
    bool failedRead = false;
    for (const PresetDataId& identity : list) {
        ReadPreset preset = ReadListedPreset(identity);
        if (!preset.mRead) {
            failedRead = true;
            continue;
        }
        preset.mRecord.mId.mInstrumentId = instrument;
        items.push_back({preset.mPath, std::move(preset.mRecord), {}});
    }
    // With an empty list the status set by GetPresetsOfSelectedPack stays, since it already names
    // the bank. It is replaced only when presets were listed and none could be read.
    if (items.empty()) {
        if (failedRead)
            SetStatus(kStatusError, "Error when loading preset");
        return;
    }
    std::string error;
    if (ReplacePresets(items, error))
        SetStatus(failedRead ? kStatusError : kStatusDone,
                  (failedRead ? "Error when loading preset - " : "") + std::string("Instrument ID changed to ") +
                      GetInstrumentName(static_cast<unsigned>(instrument)) + " - Please reload the bank");
    else
        SetStatus(kStatusError, "No preset changed: " + error);
}

// Compares each listed preset with the first instrument found and stops at the first difference.
// Its results steer FilterPresetsByParameter, which picks its key by mSameInstrumentIsMulti, so
// this has to run before the filter.
void ControllerSoundDesigner::CheckInstruments()
{
    std::int32_t first = 0;
    for (const PresetDataId& identity : GetPresetsOfSelectedPack()) {
        const std::int32_t instrument = ReadListedPreset(identity).mRecord.mId.mInstrumentId;
        if (first == 0)
            first = instrument;
        if (first != instrument) {
            mAllSameInstrument = false;
            return;
        }
    }
    // Also reached when the list is empty, so "all the same" holds for no presets at all.
    mAllSameInstrument = true;
    if (first == kInstrumentHostV5)
        mSameInstrumentIsMulti = true;
}

// Collects the matching presets, writes them as a CSV file and makes them the browser's result
// list. With no pack selected that list is the working list, so a second filter narrows the
// matches of the first.
void ControllerSoundDesigner::FilterPresetsByParameter(const std::string& name, std::int32_t comparison, float value)
{
    SetStatus(kStatusBusy, "Filtering all the presets for the parameter " + name);
    // A host preset keeps its first part's values under the slot prefix.
    const std::string key = mSameInstrumentIsMulti ? MakeSlotParamName(1, name) : name;
    // Parallel lists: values[i] is the value found in the preset of matches[i], so both must be
    // filled together.
    std::vector<PresetResultRow> matches;
    std::vector<float> values;
    for (const PresetDataId& identity : GetPresetsOfSelectedPack()) {
        const ReadPreset preset = ReadListedPreset(identity);
        const auto found = preset.mRecord.mValues.find(key);
        // An unread preset and one without the key are both skipped. The end test has to come
        // before the comparison, which reads through the iterator.
        if (!preset.mRead || found == preset.mRecord.mValues.end() || !CompareParameter(found->second, comparison, value))
            continue;
        PresetResultRow row;
        row.mIdentity = identity;
        row.mIdentity.mComment.clear();
        row.mIdentity.mCharacteristics.clear();
        row.mIdentity.mTags.clear();
        row.mFilePath = preset.mPath;
        {
            // Taken anew for each match and released at the end of the block, so the message
            // thread is not held up while the next files are read. Returning here leaves the old
            // result list in place.
            HostLock lock(*this);
            if (!lock.Held())
                return;
            std::string number;
            Browser().GetModel().GetDatabase().execute("SELECT key_id FROM Preset_Id WHERE file_path = ?",
                                                       {preset.mPath}, number);
            // A path without a row in the database gets key 0 instead of passing empty text to
            // stol, which would throw.
            row.mKey = number.empty() ? 0 : static_cast<std::int32_t>(std::stol(number));
        }
        matches.push_back(std::move(row));
        values.push_back(found->second);
    }
    if (matches.empty()) {
        SetStatus(kStatusBusy, "No preset match");
        return;
    }
    HostLock lock(*this);
    if (!lock.Held())
        return;
    // The key comes from the caller's parameter name and becomes a file name here, so it must be
    // one plain path component. If it is not, or if writing fails, the matches are still shown.
    if (IsSafePathComponent(key + ".csv")) {
        std::string csv = CsvLine({"Preset", "Value"});
        for (std::size_t i = 0; i < matches.size(); ++i) {
            std::ostringstream number;
            // Default stream formatting keeps six significant digits, so a stored third is listed
            // as 0.333333.
            number << values[i];
            csv += CsvLine({matches[i].mFilePath, number.str()});
        }
        std::string error;
        if (!WriteTextFile(std::filesystem::path(GetExportFolder()) / (key + ".csv"), csv, error))
            CLog::LogMessage("common", LOG_ERROR, "Sound design: the filter's list was not written: ", error);
    }
    PresetBrowserModel& model = Browser().GetModel();
    // The earlier results are dropped only now, after the working list has been read: without a
    // selected pack those rows were the input of this filter.
    model.ClearResults();
    model.mResults.insert(model.mResults.end(), matches.begin(), matches.end());
    SetStatus(kStatusDone, std::to_string(matches.size()) + " presets match. See the result list");
    Browser().RefreshResults(false, false);
}

// A number goes to mValues and other text to mStringValues. The name is used as given, without the
// slot prefix the filter adds for hosts. With `create` a missing numeric value is added; text only
// replaces an entry that exists.
void ControllerSoundDesigner::SetParameterOnAllPresets(const std::string& name, const std::string& valueText,
                                                       bool create)
{
    SetStatus(kStatusBusy, "Setting all the presets for the parameter " + name);
    const std::vector<PresetDataId> list = GetPresetsOfSelectedPack();
    const bool numeric = IsNumber(valueText);
    // stof sees only text that IsNumber accepted: "0.5" is converted, while "0.5 dB" is treated as
    // text and number stays 0.
    const float number = numeric ? std::stof(valueText) : 0.0f;
    std::vector<PresetReplacement> items;
    for (const PresetDataId& identity : list) {
        ReadPreset preset = ReadListedPreset(identity);
        if (!preset.mRead) {
            SetStatus(kStatusError, "Error when loading preset");
            continue;
        }
        PresetData& record = preset.mRecord;
        bool set = false;
        if (numeric) {
            // Both ends are allowed. "1.5" stops here at the first readable preset, before
            // anything is written.
            if (number < 0.0f || number > 1.0f) {
                SetStatus(kStatusError, "The value must be between 0 and 1");
                return;
            }
            if (record.mValues.count(name) != 0 || create) {
                record.mValues[name] = number;
                set = true;
            }
        } else if (const auto found = record.mStringValues.find(name); found != record.mStringValues.end()) {
            found->second = valueText;
            set = true;
        }
        // Reached when a numeric name is missing and `create` is off, or when a text name is
        // missing. This preset stays out of the batch and the loop goes on.
        if (!set) {
            SetStatus(kStatusError, "Can't set the value : " + valueText + " to parameter: " + name);
            continue;
        }
        items.push_back({preset.mPath, std::move(record), {}});
    }
    std::string error;
    if (!ReplacePresets(items, error)) {
        SetStatus(kStatusError, "No preset changed: " + error);
        return;
    }
    SetStatus(kStatusDone, name + "  changed to " + valueText + " for " + std::to_string(list.size()) + " presets");
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager

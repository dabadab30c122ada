// The preset manager's saves, imports and single/multi conversions.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <string_view>

namespace Kestova::WrapperLib {

namespace {

using JuceKestovaLib::PresetData;
using JuceKestovaLib::PresetDataId;

// Last resort in SaveCurrentPresetAs, when neither the requested identity nor the edited preset
// names a sound designer.
constexpr char kDefaultSoundDesigner[] = "User";

// The text without a numeric "_<n>" suffix: "Pad_3" gives "Pad", "Pad_x" and "Pad" stay.
std::string WithoutNumericSuffix(const std::string& text)
{
    // The search runs from the end, so one suffix goes at most: "Pad_3_4" gives "Pad_3".
    const std::size_t underscore = text.rfind('_');
    if (underscore == std::string::npos)
        return text;
    std::size_t at = underscore + 1;
    // std::from_chars takes neither leading blanks nor a plus sign, so both are stepped over by
    // hand: "Pad_ +3" still gives "Pad".
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    std::int32_t number = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), number);
    // A number too large for 32 bits is an error as well, so "Pad_99999999999" keeps its whole
    // text.
    if (error != std::errc() || end == first)
        return text;
    return text.substr(0, underscore);
}

// Tries the text without its number first, then counts up behind the full text: with "Pad" taken,
// "Pad" goes on to "Pad_1", "Pad_2" and so on, while "Pad_3" goes on to "Pad_3_1". The loop ends
// at the first candidate that taken refuses to claim.
template <typename Taken>
std::string MakeUnique(const std::string& text, bool withBrowser, Taken taken)
{
    std::string candidate = WithoutNumericSuffix(text);
    // Must come before the loop: the callers' taken functions dereference the browser, and without
    // one there is no list to compare with.
    if (!withBrowser)
        return candidate;
    for (int n = 1; taken(candidate); ++n)
        candidate = text + "_" + std::to_string(n);
    return candidate;
}

} // namespace

// Builds "<root>/<instrument full name>/Factory or User/<pack>/<name>" from the identity alone and
// does not look at the disk. SavePresetFileAndUpdatePresetList hands this path to the database, so
// a change of layout here has to match where PresetData::SaveToFile writes.
std::string PresetManager::GetPresetFilePath(const PresetDataId& identity) const
{
    return (std::filesystem::path(mRootFolder) /
            JuceKestovaLib::GetInstrumentFullName(static_cast<unsigned>(identity.mInstrumentId)) /
            (identity.mIsFactory ? "Factory" : "User") / identity.mPackName / identity.mName)
        .string();
}

// Looks under the browser's preset root when there is a browser, and under mRootFolder otherwise.
// The error_code overload makes a file system error count as "does not exist" instead of throwing.
bool PresetManager::PresetFileExists(const PresetDataId& identity) const
{
    const std::string folder = Browser() ? Browser()->GetPresetRoot() : mRootFolder;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(folder) /
                                       JuceKestovaLib::GetInstrumentFullName(static_cast<unsigned>(identity.mInstrumentId)) /
                                       (identity.mIsFactory ? "Factory" : "User") / identity.mPackName / identity.mName,
                                   error);
}

namespace {

// "<root>/tmp/<name>", empty for a name that is no single file name (it comes from a file).
std::string ScratchPath(const std::string& root, const std::string& name)
{
    // The check has to precede the join: std::filesystem's operator/ drops the left side when the
    // right side is an absolute path, so an unchecked name could leave the tmp folder.
    if (root.empty() || !JuceKestovaLib::IsValidFileName(name))
        return {};
    return (std::filesystem::path(root) / "tmp" / name).string();
}

// Writes the preset under the tmp folder and returns the path through the reference. The path is
// empty when the name was refused, but stays set when the write itself fails, so callers go by the
// return value. Two presets of the same name share one scratch path.
bool WriteScratch(const std::string& root, PresetData& preset, std::string& path)
{
    path = ScratchPath(root, preset.mId.mName);
    if (path.empty()) {
        LogError("preset", "no scratch copy for the preset name \"" + preset.mId.mName + "\"\n");
        return false;
    }
    std::error_code error;
    // The error is not examined: the result of the write below decides, and an existing folder is
    // no error for create_directories.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return PresetData::WritePresetFile(path, preset);
}

} // namespace

// Slot 0 stands for the whole edited preset. Nothing here touches the library or the database; the
// result is a scratch copy.
bool PresetManager::SaveCurrentPresetToFile(std::string& path)
{
    // The copy starts from the edited preset, whose identity names it: the current identity may
    // be one of its parts (the one a macro last drove).
    PresetData preset;
    mWrapper->CollectPresetData(preset, 0);
    return WriteScratch(Browser() ? Browser()->GetPresetRoot() : mRootFolder, preset, path);
}

// Works from a preset file alone, so the edited preset and the live parameter values play no role.
// The path is cleared first, which means a refused part or an unreadable file leaves the caller
// with an empty one.
bool PresetManager::SavePartOfPresetFileAsPreset(std::string& path, std::int32_t part, const std::string& sourceFile)
{
    path.clear();
    PresetData preset;
    // A negative part is refused here because the conversion below takes an unsigned number. There
    // is no upper limit at this point: the conversion's own result decides whether the part
    // exists.
    if (part < 0 || !PresetData::ReadPresetFile(sourceFile, preset, true, true))
        return false;
    if (!preset.ConvertOrvaneSlotToPluginSingle(static_cast<unsigned>(part)))
        return false;
    return WriteScratch(Browser() ? Browser()->GetPresetRoot() : mRootFolder, preset, path);
}

// Has two sources. In a host preset the part is cut out of a record made of the live values and
// the edited preset's part lists; otherwise the slot's own preset data is taken as it is. Both end
// in a scratch file, and a failure before that leaves the path empty.
bool PresetManager::SavePartAsPreset(std::string& path, std::int32_t part)
{
    path.clear();
    PresetData preset;
    // Slot 0 is the whole preset and no part of it, so valid parts run from 1 to kSlotCount - 1.
    if (part < 1 || part >= kSlotCount) {
        LogError("preset", "SavePartAsPreset: no part " + std::to_string(part) + "\n");
        return false;
    }
    if (JuceKestovaLib::IsHostInstrument(mState.mPreset.mId.mInstrumentId)) {
        // The parameter set is selected before collecting, since the wrapper keeps that selection
        // as state between calls.
        mWrapper->SelectParamsForSave();
        mWrapper->CollectPresetData(preset, part);
        // The record must carry the host's identity and its part lists before the conversion,
        // which turns it into the preset of the one part.
        preset.mId = mState.mPreset.mId;
        preset.mParts = mState.mPreset.mParts;
        preset.mPartChildren = mState.mPreset.mPartChildren;
        if (!preset.ConvertOrvaneSlotToPluginSingle(static_cast<unsigned>(part))) {
            LogError("preset", "SavePartAsPreset: the preset has no part " + std::to_string(part) + "\n");
            return false;
        }
    } else if (!GetSlotPresetData(part, preset) || preset.mId.mName.empty()) {
        LogError("preset", "SavePartAsPreset: part " + std::to_string(part) + " holds no preset\n");
        return false;
    }
    return WriteScratch(Browser() ? Browser()->GetPresetRoot() : mRootFolder, preset, path);
}

bool PresetManager::IsAlternateHostActive() const
{
    return mController.IsAlternateHostActive();
}

// Tells whether a reader can be made for the file, without calling Read on it. ImportPresets can
// therefore still return 0 for a bank accepted here.
bool PresetManager::CanImportBank(const std::string& bankFile) const
{
    return mController.CreateBankReader(bankFile) != nullptr;
}

// Turns the patches of a bank file into presets and stores them. The vector is output: it is
// emptied first, and AddPresetsToDataBase may then change pack and preset names in it. It holds
// refused presets too, so the returned number of stored presets can be smaller than its size.
std::size_t PresetManager::ImportPresets(const std::string& bankFile, std::vector<PresetData>& presets,
                                         const std::string& bankName)
{
    presets.clear();
    std::unique_ptr<IBankReader> reader = mController.CreateBankReader(bankFile);
    if (!reader) {
        LogError("preset", "Import : no reader for the bank " + bankFile + "\n");
        return 0;
    }
    if (!reader->Read()) {
        LogError("preset", "Import : the bank " + bankFile + " could not be read\n");
        return 0;
    }
    const std::size_t count = reader->GetPatchCount();
    // The bank's file name without its extension, so "Bass.syx" names its unnamed patches "Bass".
    const std::string fallback = std::filesystem::path(bankFile).stem().string();
    for (std::size_t i = 0; i < count; ++i) {
        std::string number;
        // Patches of a larger bank get a number from 1, padded to two digits: index 0 gives "01 ",
        // index 9 gives "10 ", index 99 gives "100 ". The number also keeps patches with equal
        // names apart. A lone patch gets none.
        if (count != 1)
            number = (i < 9 ? "0" : "") + std::to_string(i + 1) + " ";
        std::string name;
        // Drops the characters Windows forbids in file names, because the name becomes one: "A/B*"
        // gives "AB". A name made up of nothing else ends empty and takes the fallback.
        for (const char c : reader->GetPatchName(i))
            if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos)
                name += c;
        if (name.empty())
            name = fallback;
        PresetData preset;
        preset.mId = PresetDataId(bankName + "_Sysex", number + name, "Keys", "SysEx");
        preset.mId.mInstrumentId = JuceKestovaLib::kInstrumentZeph;
        preset.mValues = reader->GetPatchValues(i);
        preset.mStringValues = reader->GetPatchTexts(i);
        presets.push_back(std::move(preset));
    }
    // The versions are not kept, so each preset is stamped when it is saved.
    return AddPresetsToDataBase(presets, false);
}

// Collects the live values of a slot under a new identity, fills the gaps in that identity, writes
// the file, and with select makes the result the edited preset. A failed write returns before the
// current identity or the edited preset is changed. The result reports the save, not the load that
// may follow.
bool PresetManager::SaveCurrentPresetAs(const PresetDataId& identity, std::int32_t slot, bool select)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    PresetData saved;
    mWrapper->SelectParamsForSave();
    mWrapper->CollectPresetData(saved, slot);
    saved.mId = identity;
    // A non-zero mode marks a multi, which takes over the edited preset's parts and their
    // children. A single starts with empty lists, so no parts of the previous multi get into its
    // file.
    saved.mParts = identity.mMode != 0 ? mState.mPreset.mParts : std::vector<PresetDataId>();
    saved.mPartChildren = identity.mMode != 0 ? mState.mPreset.mPartChildren : std::vector<std::vector<PresetDataId>>();
    // The plug-in's own sound with layered parts keeps them: its values hold theirs.
    if (identity.mMode == 0 && slot == 0)
        saved.mParts = LayeredParts();
    // Instrument 0 counts as "not named" and becomes the plug-in's own instrument. This comes
    // before the save because the folder is derived from the instrument.
    if (saved.mId.mInstrumentId == 0)
        saved.mId.mInstrumentId = BaseController::kProductInstrumentIndex;
    // The browser lists a preset under its type and its sound designer: a save that names
    // neither keeps those of the sound it was made from.
    const PresetDataId& source = mState.mPreset.mId;
    // Type and subtype travel together. With no type given and a source of type "Bass", subtype
    // "Deep", the save becomes "Bass" and "Deep", though a subtype given by the caller stays. If
    // the source has no type either, the identity's fallback type is used and no subtype is
    // borrowed.
    if (saved.mId.mType.empty()) {
        saved.mId.mType = source.mType.empty() ? saved.mId.mFallbackType : source.mType;
        if (saved.mId.mSubtype.empty())
            saved.mId.mSubtype = source.mType.empty() ? std::string() : source.mSubtype;
    }
    if (saved.mId.mSoundDesigner.empty())
        saved.mId.mSoundDesigner = source.mSoundDesigner.empty() ? std::string(kDefaultSoundDesigner) : source.mSoundDesigner;
    // Whole seconds since the system clock's epoch.
    saved.mId.mTimeLastSave = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    // SavePresetFileAndUpdatePresetList sets this flag too, but on its own copy. It is needed here
    // as well because saved.mId yields the path given to the browser model below.
    saved.mId.mIsFactory = mSoundDesignMode;
    if (!SavePresetFileAndUpdatePresetList(saved, slot, false, select))
        return false;

    if (select) {
        // Both steps repeat what the save did to its copy, so that the record loaded below carries
        // the same variation and versions.
        saved.UpdateVariationFromParameters();
        mWrapper->StampVersions(saved);
        const PresetDataId& edited = mState.mPreset.mId;
        // Worked out once and kept, for two reasons: edited refers into mState, which the load can
        // change, and the begin and end of the undo step must go by the same answer. Saving over
        // the preset being edited opens no step.
        const bool other = edited.mName != saved.mId.mName || edited.mPackName != saved.mId.mPackName ||
                           edited.mInstrumentId != saved.mId.mInstrumentId;
        if (other)
            BeginPresetUndoStep(0);
        // The browser's current row and the current identity are in place before
        // LoadPresetIntoSlot tells the listeners.
        mCurrentId = saved.mId;
        mCurrentVariation = -1;
        if (Browser()) {
            JuceKestovaLib::PresetBrowserModel& model = Browser()->GetModel();
            model.SetCurrentPreset(saved.mId, JuceKestovaLib::NormalizePresetPath(GetPresetFilePath(saved.mId)), -1);
            model.mSelectedRow = Browser()->FindCurrentPresetRow(model, -1);
        }
        LoadPresetIntoSlot(saved, slot);
        if (other)
            EndPresetUndoStep();
    }
    return true;
}

// Works on a copy, so the caller's record keeps its flags, variation and versions. The file is
// written first and the database updated after it: a failed write returns false and adds no row.
// Without a browser the file is all there is.
bool PresetManager::SavePresetFileAndUpdatePresetList(const PresetData& preset, std::int32_t slot, bool keepVersions,
                                                      bool select)
{
    PresetData saved = preset;
    saved.mId.mIsFactory = mSoundDesignMode;
    // A part of a host preset is stored as a preset of its own instrument.
    if (slot != 0 && JuceKestovaLib::IsHostInstrument(saved.mId.mInstrumentId))
        saved.ConvertOrvaneSlotToPluginSingle(static_cast<unsigned>(slot));
    // Runs after the conversion above, since that may change the instrument, and before the write,
    // so that the file and the database row carry the same variation index.
    saved.UpdateVariationFromParameters();
    // Asked again because the conversion may have made this a plain preset. The two parts'
    // instruments and variations are copied into the identity, as the database update below is
    // given the identity and not the values.
    if (JuceKestovaLib::IsHostInstrument(saved.mId.mInstrumentId)) {
        saved.mId.mInstrumentPart1 = saved.GetPartInstrument(1);
        saved.mId.mInstrumentPart2 = saved.GetPartInstrument(2);
        saved.mId.mInstrumentPart1VariationIdx = saved.GetPartVariation(1);
        saved.mId.mInstrumentPart2VariationIdx = saved.GetPartVariation(2);
    }
    // Versions are kept for presets whose values still date from an older release:
    // PresetParamWrapper::ConvertFromSavedVersion picks the old value table by the stored version,
    // and a fresh stamp would make it read old values with the newest table.
    if (!keepVersions)
        mWrapper->StampVersions(saved);

    bool written = false;
    std::string path;
    PlaylistController* playlist = Browser() ? Browser()->FindPlaylistController() : nullptr;
    if (saved.mId.mPlaylistPreset != 0 && playlist != nullptr) {
        // A playlist entry is its own copy: the save goes over that copy, never into the library.
        saved.mId.mPlaylistPresetMappingInitialized = true;
        path = playlist->GetCurrentItem().mFilePath;
        // An empty item path makes the save fail rather than fall back to the library.
        written = !path.empty() && saved.SaveToFileFromFullPath(path);
    } else {
        const std::filesystem::path library =
            std::filesystem::path(mRootFolder) /
            JuceKestovaLib::GetInstrumentFullName(static_cast<unsigned>(saved.mId.mInstrumentId));
        written = saved.SaveToFile(library);
        path = GetPresetFilePath(saved.mId);
    }
    if (!written) {
        LogError("preset", "SavePresetFileAndUpdatePresetList: could not save to file " + saved.mId.ToString() + "\n");
        return false;
    }
    if (Browser()) {
        // The variation's row may not be written yet when the first database pass still runs.
        Browser()->GetVariationKey(saved.mId.mVariationIndex, saved.mId.mInstrumentId, true);
        Browser()->AddOrUpdatePreset(saved.mId, path, 0, true);
        // Other instances on the same database see the new row at their next watch tick.
        Browser()->IncrementUpdateCounter();
        Browser()->UpdateSmartFilledControllers(false);
        Browser()->RefreshResults(true, select);
    }
    return true;
}

// The lambda dereferences the browser without a check, which relies on MakeUnique not calling it
// when its second argument is false. MakeUniquePresetName below depends on the same rule.
std::string PresetManager::MakeUniquePackName(const std::string& pack) const
{
    return MakeUnique(pack, Browser() != nullptr, [this](const std::string& name) { return Browser()->PackNameExists(name); });
}

std::string PresetManager::MakeUniquePresetName(const std::string& name) const
{
    return MakeUnique(name, Browser() != nullptr,
                      [this](const std::string& candidate) { return Browser()->PresetNameExists(candidate); });
}

// Stores a batch under one pack, the pack name of the first preset; the pack names of the others
// are overwritten. A preset that is refused or cannot be written is logged and skipped while the
// rest goes on. Returns how many were stored.
std::size_t PresetManager::AddPresetsToDataBase(std::vector<PresetData>& presets, bool keepVersions)
{
    std::size_t stored = 0;
    if (presets.empty())
        return stored;
    // Without a browser nothing counts as known, so no pack or preset is renamed.
    const auto known = [this](const PresetDataId& identity, bool matchFactory) {
        return Browser() && !Browser()->FindPresetFilePath(identity, matchFactory).empty();
    };
    std::string pack = presets.front().mId.mPackName;
    // One known preset is enough to rename the pack for the whole batch, which keeps the import
    // together: if "Bank" is taken, all of it goes to "Bank_1". The search stops there, as a
    // second rename would only count further.
    for (const PresetData& preset : presets) {
        if (known(preset.mId, false)) {
            pack = MakeUniquePackName(pack);
            break;
        }
    }
    for (PresetData& preset : presets) {
        preset.mId.mPackName = pack;
        // Names come from an archive or a bank file: they become one folder and one file name or
        // nothing.
        if (!JuceKestovaLib::IsValidFileName(pack) || !JuceKestovaLib::IsValidFileName(preset.mId.mName)) {
            LogError("preset", "Import : refused, the pack or the name is not a file name " + preset.mId.ToString() + "\n");
            continue;
        }
        // Asked again under the final pack name and once per preset, after the earlier ones were
        // stored, so two presets of the same name within one batch can be told apart too.
        if (known(preset.mId, true))
            preset.mId.mName = MakeUniquePresetName(preset.mId.mName);
        preset.mId.mIsFactory = false;
        if (!SavePresetFileAndUpdatePresetList(preset, 0, keepVersions, false))
            LogError("preset", "Import : could not save to file " + preset.mId.ToString() + "\n");
        else
            ++stored;
    }
    // Runs once for the whole batch and with true, where the single saves pass false.
    if (Browser())
        Browser()->UpdateSmartFilledControllers(true);
    return stored;
}

// Changes the identity alone: no values move, and the parts stay as they are. Refused while a
// preset is pending. The mode and the flags are set before the message, so listeners that read the
// state see a multi.
bool PresetManager::ConvertSingleOnSlot1ToMulti()
{
    if (mLoader.HasPendingPreset()) {
        LogWarning("preset", "Cannot convert to multi during a preset load\n");
        return false;
    }
    LogNotice("preset", "Convert Single On Slot 1 To Multi " + mState.mPreset.mId.ToString() + "\n");
    mState.mPreset.mId.mMode = 1;
    mState.mPreset.mId.mConvertedFromSingle = true;
    mState.mIsModified = true;
    PostMessageToListeners(kMessageCurrentPresetChanged);
    mLoader.ClearPendingPreset();
    return true;
}

bool PresetManager::TurnMultiToSingle(std::int32_t removedSlot)
{
    if (mLoader.HasPendingPreset()) {
        LogWarning("preset", "Cannot come back to single during a preset load\n");
        return false;
    }
    LogNotice("preset", "Turn Multi to Single By removing slot " + std::to_string(removedSlot) + "\n");
    PresetData& edited = mState.mPreset;
    edited.mId.mMode = 0;
    // Slot 1 is mParts[0] and slot 2 is mParts[1]. With two parts the preset takes the name of the
    // one that remains: removing slot 2 keeps mParts[0], any other number keeps mParts[1]. With
    // another part count the name stays.
    if (edited.mParts.size() == 2)
        edited.mId.mName = edited.mParts[removedSlot == 2 ? 0 : 1].mName;
    PostMessageToListeners(kMessageCurrentPresetChanged);
    mLoader.ClearPendingPreset();
    return true;
}

namespace {

// The identity a conversion works on: the edited part of a host preset, else the edited one.
PresetDataId& ConversionSubject(PresetData& edited, std::int32_t editedSlot)
{
    // Slots count from 1 and parts from 0, so slot 2 is mParts[1]. A slot beyond the list falls
    // through to the preset's own identity. The result refers into the record and must not be held
    // across a change of mParts.
    if (JuceKestovaLib::IsHostInstrument(edited.mId.mInstrumentId) && editedSlot >= 1 &&
        static_cast<std::size_t>(editedSlot) <= edited.mParts.size())
        return edited.mParts[static_cast<std::size_t>(editedSlot - 1)];
    return edited.mId;
}

} // namespace

// Makes the edited preset, or the edited part of a host preset, a multi whose children all start
// as that same single. With copyValues the values of child 0 are copied to the other children too.
// A subject that is a multi already is left alone, before any undo step opens.
void PresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyValues)
{
    PresetData& edited = mState.mPreset;
    // Read the subject's text before the children list may grow under it.
    const PresetDataId subjectCopy = ConversionSubject(edited, mEditedSlot);
    LogError("preset", "ConvertCurrentEditedPresetFromSingleToMulti: Convert Single To Multi " + subjectCopy.ToString() + "\n");
    if (subjectCopy.mMode == 1)
        return;
    IUndoSystem* undo = GetUndoSystem();
    // A transaction is opened only when none is running, and the same flag decides whether it is
    // closed below. Called inside another transaction, the conversion leaves opening and closing
    // to the caller.
    const bool transaction = undo != nullptr && !undo->IsInTransaction();
    if (transaction) {
        BeginPresetUndoStep(0);
        undo->BeginTransaction("Convert to Multi", true);
    }
    std::vector<PresetDataId>& children = GetEditedChildren();
    const std::int32_t count = JuceKestovaLib::GetInstrumentPartCount(static_cast<unsigned>(subjectCopy.mInstrumentId));
    // One child per part of the instrument: a count of 2 gives two copies of the identity, a
    // negative count gives an empty list. The copies come from subjectCopy and so keep the mode
    // from before the conversion.
    children.assign(static_cast<std::size_t>(std::max(count, 0)), subjectCopy);
    if (edited.mPartChildren.size() != edited.mParts.size())
        edited.mPartChildren.assign(edited.mParts.size(), {});
    ConversionSubject(edited, mEditedSlot).mMode = 1;
    if (copyValues) {
        mWrapper->SelectParamsForPart();
        // Child 0 is the source, so copying starts at 1: a count of 3 copies 0 to 1 and 0 to 2.
        for (std::int32_t child = 1; child < count; ++child)
            CopyPart(0, child);
    }
    UpdatePresetModeParam(mEditedSlot);
    PostMessageToListeners(kMessageCurrentPresetChanged);
    if (transaction) {
        CancelPresetUndoStep();
        undo->EndTransaction(true);
    }
    UpdatePresetModeParam(mEditedSlot);
}

// Changes the mode and announces it; the children list and the parameter values are not touched
// here.
void PresetManager::ConvertCurrentEditedPresetFromMultiToSingle()
{
    PresetDataId& subject = ConversionSubject(mState.mPreset, mEditedSlot);
    LogError("preset", "ConvertCurrentEditedPresetFromMultiToSingle: Convert Multi To Single " + subject.ToString() + "\n");
    subject.mMode = 0;
    UpdatePresetModeParam(mEditedSlot);
    PostMessageToListeners(kMessageCurrentPresetChanged);
}

// Loads a stored preset into one child of the edited slot. Parts count from 0 here, and the undo
// text shows them from 1. A negative sourceChild means child 0. Returns whether values were
// applied.
bool PresetManager::LoadPresetOnPart(const PresetDataId& identity, std::int32_t sourceChild, std::int32_t part)
{
    IUndoSystem* undo = GetUndoSystem();
    const bool transaction = undo != nullptr && !undo->IsInTransaction();
    if (transaction)
        undo->BeginTransaction("Single " + std::to_string(part + 1) + " Load : " + identity.mName, true);
    bool applied = false;
    // The catch closes the transaction opened above before passing the exception on; otherwise it
    // would stay open and later callers would find IsInTransaction true.
    try {
        // Read and checked whole first: a preset that is missing or damaged changes nothing.
        const std::string path = Browser() ? Browser()->FindPresetFilePath(identity, true) : std::string();
        PresetData preset;
        if (path.empty() || !PresetData::ReadPresetFile(path, preset, true, true)) {
            LogError("preset", "LoadPresetOnPart: the preset could not be read " + identity.ToString() + "\n");
        } else {
            SetPresetLoading(mEditedSlot, true);
            // Sets the part-load origin and the preset mask in the wrapper, so it has to come
            // before the values are applied.
            mWrapper->SelectParamsForPart();
            // Instruments without numbered children refuse the move and keep their values as they are.
            preset.ConvertPresetChildXToChildY(sourceChild < 0 ? 0 : sourceChild, part);
            // Slot 0 needs no further move; for any other slot the record is converted to that
            // slot before it is applied there.
            if (mEditedSlot != 0)
                preset.ConvertPresetToOrvaneSlot(static_cast<unsigned>(mEditedSlot), 2);
            applied = mWrapper->ApplyValues(mWrapper->GetPartParamIds(part, mEditedSlot), preset, mEditedSlot);
            std::vector<PresetDataId>& children = GetEditedChildren();
            // The child's identity is recorded only once its values are in, and only if the list
            // has such a child, so a failed load keeps the old name.
            if (applied && part >= 0 && static_cast<std::size_t>(part) < children.size())
                children[static_cast<std::size_t>(part)] = identity;
            SetPresetLoading(mEditedSlot, false);
        }
    } catch (...) {
        if (transaction)
            undo->EndTransaction(false);
        throw;
    }
    if (transaction)
        undo->EndTransaction(false);
    return applied;
}

// Collects the edited slot into a temporary record, moves the source child's values to the target
// child inside it, and applies the target's parameters alone. CopyPart instead leaves the whole
// copy to the wrapper.
bool PresetManager::CopyChildToChild(std::int32_t sourceChild, std::int32_t targetChild)
{
    // Built and moved whole first: a refused move applies nothing.
    PresetData preset;
    mWrapper->SelectParamsForPart();
    mWrapper->CollectPresetData(preset, mEditedSlot);
    if (!preset.ConvertPresetChildXToChildY(sourceChild, targetChild))
        return false;
    SetPresetLoading(mEditedSlot, true);
    bool applied = false;
    try {
        applied = mWrapper->ApplyValues(mWrapper->GetPartParamIds(targetChild, mEditedSlot), preset, mEditedSlot);
    } catch (...) {
        // The loading mark must not outlast an exception, so it is taken back here as well as on
        // the normal way out.
        SetPresetLoading(mEditedSlot, false);
        throw;
    }
    SetPresetLoading(mEditedSlot, false);
    return applied;
}

// Copies one part's values to another within the edited slot, marked as a preset load for its
// duration. ConvertCurrentEditedPresetFromSingleToMulti uses it to fill the new children.
bool PresetManager::CopyPart(std::int32_t sourcePart, std::int32_t targetPart)
{
    SetPresetLoading(mEditedSlot, true);
    mWrapper->SelectParamsForPart();
    const bool copied = mWrapper->CopyPartValues(sourcePart, targetPart, mEditedSlot);
    SetPresetLoading(mEditedSlot, false);
    return copied;
}

} // namespace Kestova::WrapperLib

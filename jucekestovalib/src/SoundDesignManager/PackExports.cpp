// The pack exports: the store description, the in-app package, the preset spreadsheet, the
// comments and the spelling findings. Exports read the presets and never write their files.

#include "jucekestovalib/src/SoundDesignManager/ControllerSoundDesigner.h"
#include "jucekestovalib/src/SoundDesignManager/ExportFormats.h"
#include "jucekestovalib/src/SoundDesignManager/HostLock.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <juce_core/juce_core.h>

#include <cctype>
#include <ctime>
#include <map>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace fs = std::filesystem;

namespace {

// The cast matters because std::tolower is undefined for negative values, which bytes above 127
// become where char is signed. The text is handled byte by byte, so in the C locale non-ASCII
// UTF-8 characters stay unchanged.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "20220305_09h05" for 09:05 on 5 March 2022, local time.
std::string StampFolderName()
{
    // The name is only precise to the minute, so two exports within one minute share a folder.
    // ExportInApp therefore checks for existing files before it writes.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d_%Hh%M", &local);
    return text;
}

// Copies a file unless something is at the target already; false when the copy failed.
bool CopyOnce(const fs::path& source, const fs::path& target, std::string& error)
{
    std::error_code code;
    // symlink_status does not follow links, so even a link whose target is gone counts as present
    // and is left alone.
    if (fs::exists(fs::symlink_status(target, code)))
        return true;
    fs::copy_file(source, target, fs::copy_options::none, code);
    if (code)
        error = "cannot copy " + source.string() + " to " + target.string() + ": " + code.message();
    return !code;
}

// The package folder as a zip archive whose paths start below it; through a temporary file.
bool ZipFolder(const fs::path& folder, const fs::path& archive, std::string& error)
{
    juce::ZipFile::Builder builder;
    const juce::File root(folder.string());
    for (const auto& entry : juce::RangedDirectoryIterator(root, true, "*", juce::File::findFiles)) {
        const juce::File file = entry.getFile();
        // Links are left out, so the archive holds only regular files found below the folder. Zip
        // paths use forward slashes, hence the replacement in the entry name.
        if (file.isSymbolicLink())
            continue;
        builder.addFile(file, 9, file.getRelativePathFrom(root).replaceCharacter('\\', '/'));
    }
    const juce::File target(archive.string());
    // The archive is built beside the target and replaces it only once complete, so a failed write
    // leaves an earlier archive untouched.
    juce::TemporaryFile temporary(target);
    {
        // The inner scope closes the stream before the temporary file is moved over the target.
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk() || !builder.writeToStream(out, nullptr)) {
            error = "cannot write " + archive.string();
            return false;
        }
        // Flushing pushes the buffered bytes out now, so that a late failure such as a full disk
        // shows in the status.
        out.flush();
        if (out.getStatus().failed()) {
            error = "cannot write " + archive.string();
            return false;
        }
    }
    if (!temporary.overwriteTargetFileWithTemporary()) {
        error = "cannot put " + archive.string() + " in place";
        return false;
    }
    return true;
}

} // namespace

// Returns the chosen folder if it is absolute and exists or can be created, otherwise the per-user
// default along with an error status. Without a preset manager, or when the host lock is not
// obtained, no preference is read and the default applies. Every call checks again and updates
// mExportFolder under mStatusLock.
std::string ControllerSoundDesigner::GetExportFolder()
{
    std::string chosen;
    bool found = false;
    if (mPresetManager != nullptr) {
        HostLock lock(*this);
        if (lock.Held())
            found = mPresetManager->GetStringPreference(kExportFolderPreference, chosen);
    }
    std::error_code code;
    if (found && !chosen.empty()) {
        const fs::path folder(chosen);
        // create_directories returns false for a folder that already exists, so is_directory has
        // to be asked first.
        if (folder.is_absolute() && (fs::is_directory(folder, code) || fs::create_directories(folder, code))) {
            const std::lock_guard<std::mutex> guard(mStatusLock);
            mExportFolder = chosen;
            return chosen;
        }
        CLog::LogMessage("common", LOG_ERROR, "Sound design: the chosen export folder cannot be used: ", chosen);
    }
    // Exports default to the per-user product folder, as every file the plug-in writes does.
    const std::string fallback = (mUserFolder / "SoundDesign").string();
    SetStatus(kStatusError, "Can't set export path ! " + fallback + " by default");
    fs::create_directories(fallback, code);
    const std::lock_guard<std::mutex> guard(mStatusLock);
    mExportFolder = fallback;
    return fallback;
}

void ControllerSoundDesigner::SetExportFolder(const std::string& folder)
{
    // An empty name leaves the stored preference as it is.
    if (folder.empty())
        return;
    if (mPresetManager != nullptr)
        mPresetManager->SetStringPreference(kExportFolderPreference, folder, false);
    // GetExportFolder is evaluated before the status is set, so the message names the folder
    // really in use, which is the default when the new one is refused.
    SetStatus(kStatusDone, "New path : " + GetExportFolder());
    NotifyObservers();
}

// Sets `file` only on success. On failure the status is already set, so callers just return. The
// name is checked with its suffix, and the folder lookup may itself create the export folder.
bool ControllerSoundDesigner::ExportFile(const std::string& name, fs::path& file)
{
    // The pack's name comes from the presets: it names one file in the export folder, nothing else.
    if (!IsSafePathComponent(name)) {
        CLog::LogMessage("common", LOG_ERROR, "Sound design: no export file can be named ", name);
        SetStatus(kStatusError, "Error: the name " + name + " cannot name an export file");
        return false;
    }
    file = fs::path(GetExportFolder()) / name;
    return true;
}

void ControllerSoundDesigner::ExportYaml()
{
    SetStatus(kStatusBusy, "Exporting to .Yaml");
    const std::string pack = GetSelectedPackName();
    std::vector<PresetDataId> list;
    {
        // The lock covers only the browser query. The loops below work on the local list and do
        // not hold up the host.
        HostLock lock(*this);
        if (!lock.Held())
            return;
        list = Browser().GetPresetsOfPackAndType(2, pack, 2, std::string(), static_cast<std::int32_t>(kInstrumentCount));
    }
    fs::path file;
    if (!ExportFile(pack + "_info.yml", file))
        return;
    // Progress is shared out as a quarter for the designers, half for the preset names and one
    // more step at the end. With 50 presets a step is 0.005, giving 0.25 after the first loop and
    // 0.75 after the second. An empty pack must not divide by zero.
    const double step = list.empty() ? 0.0 : 0.25 / static_cast<double>(list.size());
    std::string designers;
    for (const PresetDataId& id : list) {
        if (designers.find(id.mSoundDesigner) == std::string::npos)
            designers += id.mSoundDesigner + " , ";
        AddProgress(mProgress, step);
    }
    std::string text = "---\n";
    // The value is written as it stands, so text that comes from presets has to pass through
    // YamlScalar first; the literals and the count do not need it.
    const auto line = [&](const std::string& key, const std::string& value) { text += "  " + key + ": " + value + "\n"; };
    line("product_id", "TBD");
    line("slug", "TBD");
    line("is_inapp", "true");
    line("name", YamlScalar(pack));
    line("baseline", "TBD");
    line("intro_phrase", "TBD");
    line("sound_designer", YamlScalar(designers));
    line("preset_count", std::to_string(list.size()));
    line("price", "500");
    line("title_color", "0xFFFF0000");
    line("bg_color", "0xFF0000FF");
    line("description", "TBD");
    text += "\n  previewable: \n";
    for (int i = 0; i < 5; ++i)
        text += "    - \n";
    text += "\n  all_presets: \n";
    // Ordered maps make the two distributions come out sorted, by type name and by instrument id,
    // whatever the order of the presets.
    std::map<std::string, int> types;
    std::map<std::int32_t, int> instruments;
    for (const PresetDataId& id : list) {
        text += "    - " + YamlScalar(id.mName) + "\n";
        ++types[id.mType];
        ++instruments[id.mInstrumentId];
        AddProgress(mProgress, 2 * step);
    }
    text += "\n  sounds_distribution: \n";
    for (const auto& [type, count] : types)
        text += "    - type: " + YamlScalar(Lower(type)) + "\n      nb: " + std::to_string(count) + "\n";
    text += "\n  plugins_distribution: \n";
    for (const auto& [instrument, count] : instruments)
        text += "    - slug: " + YamlScalar(GetInstrumentColumn4(static_cast<unsigned>(instrument))) +
                "\n      nb: " + std::to_string(count) + "\n";
    text += "\n  demo_songs: \n    - title:\n      file:\n";
    AddProgress(mProgress, step);
    std::string error;
    mProgress = 1.0;
    if (WriteTextFile(file, text, error))
        SetStatus(kStatusDone, "Successfully exported to .YAML");
    else
        SetStatus(kStatusError, "Error when trying to open file " + file.string());
}

void ControllerSoundDesigner::ExportCsv()
{
    SetStatus(kStatusDone, "Exporting to CSV");
    const std::string pack = GetSelectedPackName();
    const std::vector<PresetDataId> list = GetPresetsOfSelectedPack();
    fs::path file;
    if (!ExportFile(pack + ".csv", file))
        return;
    std::string text = CsvLine({"Preset", "Designer", "Bank", "Instrument", "Type", "Comment", "Styles"});
    bool cancelled = false;
    for (const PresetDataId& id : list) {
        // Unlike the comments export, this opens every listed preset, because the characteristics
        // come from the record read here. An unreadable preset gets no row and does not advance
        // the progress.
        const ReadPreset preset = ReadListedPreset(id);
        if (!preset.mRead)
            continue;
        if (Cancelled()) {
            // Cancelling ends the loop but not the export: the rows gathered so far are still
            // written, and a failed write is reported in place of the cancellation.
            cancelled = true;
            break;
        }
        std::vector<std::string> fields{id.mName, id.mSoundDesigner, id.mPackName,
                                        GetInstrumentName(static_cast<unsigned>(id.mInstrumentId)), id.mType,
                                        preset.mRecord.mId.mComment};
        // Each kind of characteristic fills one field, from the seventh column on, with its values
        // joined by commas: "Warm" and "Dark" become "Warm,Dark".
        for (const auto& [kind, values] : preset.mRecord.mId.mCharacteristics) {
            std::string joined;
            for (std::size_t i = 0; i < values.size(); ++i)
                joined += (i == 0 ? "" : ",") + values[i];
            fields.push_back(joined);
        }
        text += CsvLine(fields);
        AddProgress(mProgress, 1.0 / static_cast<double>(list.size()));
    }
    std::string error;
    if (!WriteTextFile(file, text, error)) {
        SetStatus(kStatusError, "Error when trying to open file");
        return;
    }
    if (cancelled) {
        mProgress = 1.0;
        SetStatus(kStatusBusy, "Export cancelled");
        return;
    }
    SetStatus(kStatusDone, "Successfully exported to CSV");
}

void ControllerSoundDesigner::ExportComments()
{
    SetStatus(kStatusDone, "Exporting comments to text");
    const std::string pack = GetSelectedPackName();
    std::vector<PresetDataId> list;
    {
        HostLock lock(*this);
        if (!lock.Held())
            return;
        // The comments are taken from the browser's list, so no preset file is opened. A pack
        // without presets gives an empty text.
        list = Browser().GetPresetsOfPackAndType(2, pack, 2, std::string(), static_cast<std::int32_t>(kInstrumentCount));
    }
    std::string text;
    for (const PresetDataId& id : list) {
        text += "[" + id.mName + "] " + id.mComment + "\n\n";
        AddProgress(mProgress, 1.0 / static_cast<double>(list.size()));
    }
    fs::path file;
    if (!ExportFile(pack + "_COMMENTS.txt", file))
        return;
    std::string error;
    if (!WriteTextFile(file, text, error)) {
        SetStatus(kStatusError, "Error when trying to open file");
        return;
    }
    mProgress = 1.0;
    SetStatus(kStatusDone, "Successfully exported comments to text");
}

void ControllerSoundDesigner::ExportSpellIssues()
{
    SetStatus(kStatusDone, "Exporting spell issues to text");
    std::string text;
    // Uses the spelling findings already collected in mWarnings and checks nothing itself. Without
    // findings the text is empty.
    const auto found = mWarnings.Issues().find(kCodeSpelling);
    if (found != mWarnings.Issues().end())
        for (const ValidationIssue& issue : found->second)
            text += issue.mMessage + "\n";
    std::string error;
    // The name is fixed and does not depend on the pack, so it needs no check by ExportFile.
    if (!WriteTextFile(fs::path(GetExportFolder()) / "preset_spell_issues.txt", text, error)) {
        SetStatus(kStatusError, "Error when trying to open file");
        return;
    }
    mProgress = 1.0;
    SetStatus(kStatusDone, "Successfully exported spell issues to text");
}

// Fills a stamped folder with the presets and samples sorted by instrument, adds the bank file,
// then zips the package folder. A preset that cannot be read, named or rewritten is recorded in
// mErrors and skipped, while a failed copy ends the export at once.
void ControllerSoundDesigner::ExportInApp()
{
    SetStatus(kStatusBusy, "Exporting to In App");
    const std::string pack = GetSelectedPackName();
    const std::vector<PresetDataId> list = GetPresetsOfSelectedPack();
    fs::path packageFolder;
    if (!ExportFile(pack + "_InApp", packageFolder))
        return;
    const fs::path stamp = packageFolder / StampFolderName();
    std::error_code code;
    fs::create_directories(stamp, code);
    if (code) {
        SetStatus(kStatusError, "Error: cannot make the folder " + stamp.string());
        return;
    }
    std::vector<PresetData> exported;
    std::string error;
    bool failed = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Stopping here leaves the files copied so far in the stamped folder; no bank file or
        // archive is made.
        if (Cancelled())
            return;
        const PresetDataId& id = list[i];
        const auto index = static_cast<std::int32_t>(i);
        ReadPreset preset = ReadListedPreset(id);
        const std::string place = std::string(id.mIsFactory ? "Factory" : "User") + "/" + id.mPackName + "/" + id.mName;
        if (!preset.mRead) {
            mErrors.AddIssue(kCodeUnreadable, place, preset.mRecord, index);
            continue;
        }
        PresetData& record = preset.mRecord;
        // A host single becomes a preset of the plug-in; a newer archive is written anew. Both only
        // in the package: the pack's own files stay as they are.
        bool rewrite = false;
        if (record.mId.mInstrumentId == kInstrumentHostV5 && record.mId.mMode == 0)
            rewrite = record.ConvertOrvaneSlotToPluginSingle(1);
        // The version is read from the file on disk, so converting the record in memory does not
        // affect it.
        const std::int32_t version = mErrors.ReadArchiveVersion(preset.mPath, index);
        rewrite = rewrite || version == 8 || version == 9;
        // Taken from the record after the conversion, so a converted preset is filed under the
        // instrument it has by then.
        const fs::path presets = stamp / "presets" / GetInstrumentColumn4(static_cast<unsigned>(record.mId.mInstrumentId));
        fs::create_directories(presets, code);
        const fs::path target = presets / record.mId.mName;
        // This check has to come before anything is written to `target`, since the name comes from
        // the preset itself.
        if (!IsSafePathComponent(record.mId.mName)) {
            mErrors.AddIssue(kCodeUnreadable, place + " - not a file name", record, index);
            continue;
        }
        // A target that already exists is kept, whether the preset would be rewritten or copied,
        // and the record still goes into the bank list below.
        if (rewrite && !fs::exists(fs::symlink_status(target, code))) {
            if (!PresetData::WritePresetFile(target, record)) {
                mErrors.AddIssue(kCodeUnreadable, place + " - write failed", record, index);
                continue;
            }
        } else if (!rewrite && !CopyOnce(preset.mPath, target, error)) {
            SetStatus(kStatusError, "Error: " + error);
            return;
        }
        exported.push_back(record);

        std::vector<std::pair<std::string, std::string>> samples;
        if (mPresetManager != nullptr)
            mPresetManager->CollectAdditionalFiles(record, samples, 1);
        for (const auto& [source, stored] : samples) {
            // The preset's own instrument is the default. A sample goes elsewhere when the folder
            // in its stored path carries another instrument's full name: for "X/kick.wav" the name
            // compared is "X".
            std::int32_t instrument = record.mId.mInstrumentId;
            const std::string folderName = fs::path(stored).parent_path().stem().string();
            for (unsigned candidate = 1; candidate < kInstrumentCount; ++candidate)
                if (GetInstrumentFullName(candidate) == folderName) {
                    instrument = static_cast<std::int32_t>(candidate);
                    break;
                }
            const fs::path folder = stamp / "samples" / GetInstrumentColumn4(static_cast<unsigned>(instrument));
            fs::create_directories(folder, code);
            const std::string name = fs::path(source).filename().string();
            if (name == "Sine.wav" || name == "Square.wav")
                continue;
            // Samples used by several presets are copied once per instrument folder, as CopyOnce
            // accepts a file that is already there.
            if (!CopyOnce(source, folder / name, error)) {
                SetStatus(kStatusError, "Error: " + error);
                return;
            }
        }
        // The presets make up half of the progress, so ten of them add 0.05 each. The bank brings
        // it to 0.75 if none was skipped, and the zip step sets it to 1.
        AddProgress(mProgress, 0.5 / static_cast<double>(list.size()));
    }
    // mErrors is not emptied in this method, so findings recorded before the export count as well.
    failed = !mErrors.Empty();
    SetStatus(kStatusBusy, "Exporting to orvx... (may take some time)");
    const fs::path bank = stamp / (pack + ".orvx");
    // The tests run from left to right, so ExportPresets is called only with a non-empty list, a
    // free file name and a preset manager. A bank file left by an export in the same minute is
    // kept and counts as not written.
    const bool bankWritten = !exported.empty() && !fs::exists(fs::symlink_status(bank, code)) &&
                             mPresetManager != nullptr && mPresetManager->ExportPresets(bank.string(), exported);
    if (!bankWritten)
        CLog::LogMessage("preset", LOG_ERROR, "Sound design: the bank file was not written: ", bank.string());
    AddProgress(mProgress, 0.25);
    if (Cancelled()) {
        mProgress = 1.0;
        SetStatus(kStatusBusy, "...");
        return;
    }
    SetStatus(kStatusBusy, "Compressing to zip... (may take some time)");
    const fs::path archive = packageFolder.string() + ".zip";
    // The whole package folder is packed, so earlier stamped exports in it are included, and the
    // paths in the archive begin with the stamp.
    const bool zipped = ZipFolder(packageFolder, archive, error);
    mProgress = 1.0;
    // The order sets which message wins: a cancellation first, then a failed archive. Success
    // needs both an empty mErrors and a written bank file.
    if (Cancelled())
        SetStatus(kStatusBusy, "Cancelling...");
    else if (!zipped)
        SetStatus(kStatusError, "Error " + pack + ": " + error);
    else if (!failed && bankWritten)
        SetStatus(kStatusDone, "Successfully exported " + pack + " to InApp");
    else
        // The checks' findings are in the validation report this window shows (no file of them is written).
        SetStatus(kStatusError, "Error " + pack + ": see the validation report" +
                                    std::string(bankWritten ? "" : " (the bank file was not written)"));
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager

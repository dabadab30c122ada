// The preset manager's export archives: the presets (with their additional files) written into
// one archive, and an archive read back whole before anything of it is stored.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Kestova::WrapperLib {

namespace {

using JuceKestovaLib::PresetData;
namespace fs = std::filesystem;

// An archive is read into memory whole; anything larger is not one of ours.
constexpr std::uintmax_t kMaxArchiveBytes = 256u * 1024u * 1024u;

} // namespace

void PresetManager::CollectAdditionalFiles(PresetData& preset, std::vector<std::pair<std::string, std::string>>& files,
                                           int flag) const
{
    std::vector<JuceKestovaLib::FileToExport> samples;
    mController.PreparePresetSamplesForExport(preset, samples, flag != 0);
    for (const JuceKestovaLib::FileToExport& sample : samples)
        files.emplace_back(sample.mSourcePath.string(), sample.mStoredPath);
}

void PresetManager::PlaceImportedAdditionalFiles(PresetData& preset, std::vector<JuceKestovaLib::FileToImport>& files, int)
{
    mController.PlacePresetSamplesFromArchive(preset, files);
}

bool PresetManager::ExportPresets(const std::string& file, std::vector<PresetData>& presets)
{
    if (file.empty() || presets.empty())
        return false;
    // The preset being edited goes out with its unsaved edits: its file holds it as last saved.
    // It is known by the edited identity (the current one may be a part of it).
    if (mWrapper) {
        const PresetDataId& edited = mState.mPreset.mId;
        for (PresetData& preset : presets) {
            if (preset.mId.mPackName != edited.mPackName || preset.mId.mName != edited.mName)
                continue;
            PresetData current;
            GetCurrentPresetData(current);
            current.mId = preset.mId;
            preset = std::move(current);
        }
    }
    const JuceKestovaLib::ExportCallback collect = [this](PresetData& preset,
                                                          std::vector<JuceKestovaLib::FileToExport>& files) {
        std::vector<std::pair<std::string, std::string>> found;
        CollectAdditionalFiles(preset, found, 0);
        for (const auto& [source, stored] : found)
            files.push_back({fs::path(source), stored, fs::path()});
    };
    try {
        return JuceKestovaLib::Export(fs::path(file), presets, collect);
    } catch (const std::exception& failure) {
        LogError("preset", "Export : could not write " + file + " : " + failure.what() + "\n");
        return false;
    }
}

bool PresetManager::ReadExportArchive(const std::string& file, std::vector<PresetData>& presets, std::string& error)
{
    presets.clear();
    std::error_code status;
    const std::uintmax_t size = fs::file_size(fs::path(file), status);
    if (status || !fs::is_regular_file(fs::path(file), status)) {
        error = "the file cannot be read";
        return false;
    }
    if (size > kMaxArchiveBytes) {
        error = "the file is too large to be a preset archive";
        return false;
    }
    std::vector<PresetData> read;
    bool whole = false;
    try {
        whole = JuceKestovaLib::Import(fs::path(file), read,
                                       [this](PresetData& preset, std::vector<JuceKestovaLib::FileToImport>& files) {
                                           PlaceImportedAdditionalFiles(preset, files, 0);
                                       });
    } catch (const std::exception& failure) {
        error = std::string("the file is not a preset archive (") + failure.what() + ")";
        return false;
    }
    if (!whole) {
        // Some entry was refused (a name that leaves the preset folders, a damaged record): the
        // archive is not taken in part.
        error = "the archive holds entries that cannot be imported";
        return false;
    }
    for (PresetData& preset : read) {
        const std::int32_t instrument = preset.mId.mInstrumentId;
        if (instrument != 0 && instrument != BaseController::kProductInstrumentIndex) {
            LogWarning("preset", "Import : skipped, a preset of another instrument " + preset.mId.ToString() + "\n");
            continue;
        }
        presets.push_back(std::move(preset));
    }
    if (presets.empty()) {
        error = "the file holds no preset of this instrument";
        return false;
    }
    return true;
}

std::size_t PresetManager::StoreImportedPresets(std::vector<PresetData>& presets)
{
    return AddPresetsToDataBase(presets, true);
}

} // namespace Kestova::WrapperLib

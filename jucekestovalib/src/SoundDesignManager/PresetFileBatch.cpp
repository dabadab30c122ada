/*
 * Replaces a batch of preset files so that a failed write or rename is rolled back. Replace first
 * checks all places, then writes and reads back each new file beside its target, then renames old
 * files aside and new ones in, and at last updates the browser's rows. The order matters: until
 * the renames begin the old files are untouched, and until the backups are deleted they can be put
 * back.
 */
#include "jucekestovalib/src/SoundDesignManager/PresetFileBatch.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace fs = std::filesystem;

namespace {

// weakly_canonical resolves links in the part of the path that exists and accepts a missing tail,
// so it works for targets not yet written. If it fails, the path is only tidied as text.
fs::path Normal(const fs::path& path)
{
    std::error_code error;
    const fs::path normal = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : normal;
}

// Compares whole components, so /sounds2 is not inside /sounds, which a text prefix test would
// claim. The root itself does not count as inside.
bool Inside(const fs::path& root, const fs::path& path)
{
    const fs::path base = Normal(root), target = Normal(path);
    auto b = base.begin(), t = target.begin();
    for (; b != base.end(); ++b, ++t)
        if (t == target.end() || *b != *t)
            return false;
    return t != target.end();
}

// Stays in the target's folder so the rename need not cross file systems; the process id keeps two
// running processes from sharing a name.
fs::path BackupPath(const fs::path& target)
{
    return target.parent_path() / ("." + target.filename().string() + ".sdmold" + std::to_string(::getpid()));
}

// Writes the record to `staging` and reads it back: the bytes on disk must give the same preset.
bool Stage(PresetData& record, const fs::path& staging, std::string& error)
{
    try {
        {
            std::ofstream file(staging, std::ios::binary | std::ios::trunc);
            if (!file)
                throw std::runtime_error("cannot create " + staging.string());
            record.SaveToStream(file);
            // Closing flushes the buffer, so a failed last write shows up in the stream state here
            // rather than going unnoticed in the destructor.
            file.close();
            if (!file)
                throw std::runtime_error("cannot write " + staging.string());
        }
        std::ifstream file(staging, std::ios::binary);
        PresetData back;
        std::string why;
        if (!file || !PresetData::TryLoadFromStream(file, back, why))
            throw std::runtime_error("cannot read back " + staging.string() + " " + why);
        if (!(back.mId == record.mId) || back.mValues != record.mValues || back.mStringValues != record.mStringValues)
            throw std::runtime_error("the written file differs from the preset: " + staging.string());
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        std::error_code ignored;
        fs::remove(staging, ignored);
        return false;
    }
}

} // namespace

fs::path PresetFileBatch::PresetPath(const fs::path& root, const PresetDataId& identity)
{
    return root / GetInstrumentFullName(static_cast<unsigned>(identity.mInstrumentId)) /
           (identity.mIsFactory ? "Factory" : "User") / identity.mPackName / identity.mName;
}

fs::path PresetFileBatch::StagingPath(const fs::path& target)
{
    return target.parent_path() / ("." + target.filename().string() + ".sdmnew" + std::to_string(::getpid()));
}

bool PresetFileBatch::Replace(std::vector<PresetReplacement>& items, const fs::path& root,
                              PresetBrowserController* browser, std::string& error)
{
    std::error_code code;
    // 1. Every place is checked before anything is written.
    std::set<fs::path> targets;
    for (PresetReplacement& item : items) {
        const PresetDataId& id = item.mRecord.mId;
        if (!IsSafePathComponent(id.mName) || !IsSafePathComponent(id.mPackName) ||
            GetInstrumentFullName(static_cast<unsigned>(id.mInstrumentId)).empty()) {
            error = "the name, pack or instrument of " + PresetIdentityText(id) + " cannot name a file";
            return false;
        }
        item.mNewPath = PresetPath(root, id);
        if (!Inside(root, item.mNewPath) || !Inside(root, item.mOldPath)) {
            error = "a preset file lies outside the preset folder: " + item.mOldPath.string();
            return false;
        }
        const fs::path target = Normal(item.mNewPath);
        if (!targets.insert(target).second) {
            error = "two presets would be written to " + item.mNewPath.string();
            return false;
        }
        // symlink_status looks at the link itself, so a dangling link also counts as taken. A
        // preset may keep its own place, but two that trade names are refused, since each target
        // still holds the other's file.
        if (fs::exists(fs::symlink_status(item.mNewPath, code)) && target != Normal(item.mOldPath)) {
            error = "another preset is already stored at " + item.mNewPath.string();
            return false;
        }
        if (!fs::is_regular_file(item.mOldPath, code)) {
            error = "the preset file is missing: " + item.mOldPath.string();
            return false;
        }
    }

    // 2. Staging: the new files beside their targets, folders made as needed.
    std::vector<fs::path> madeFolders, staged;
    // Folders go in reverse order of creation, children before parents, and only while empty, so
    // files that others put there survive.
    const auto undoStaging = [&] {
        for (const fs::path& file : staged)
            fs::remove(file, code);
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
            if (fs::is_empty(*it, code))
                fs::remove(*it, code);
    };
    for (PresetReplacement& item : items) {
        std::vector<fs::path> missing;
        // Collects missing folders from the inside out; the loop below creates them from the
        // outside in and records them for undoStaging. A later item sharing a new folder finds it
        // already present.
        for (fs::path folder = item.mNewPath.parent_path(); !folder.empty() && !fs::exists(folder, code);
             folder = folder.parent_path())
            missing.push_back(folder);
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (!fs::create_directory(*it, code)) {
                error = "cannot make the folder " + it->string();
                undoStaging();
                return false;
            }
            madeFolders.push_back(*it);
        }
        const fs::path staging = StagingPath(item.mNewPath);
        if (!Stage(item.mRecord, staging, error)) {
            undoStaging();
            return false;
        }
        staged.push_back(staging);
    }

    // 3. The swap: each old file is kept under a backup name until every new one is in place.
    struct Done
    {
        fs::path backup, old, placed;
    };
    std::vector<Done> done;
    // Undoes the newest step first. A new file at a different path is removed; one at the old path
    // is left for the backup's rename to overwrite. Staged files already moved into place no
    // longer exist under their staging name, so undoStaging passes over them.
    const auto undoSwap = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            if (!it->placed.empty() && Normal(it->placed) != Normal(it->old))
                fs::remove(it->placed, code);
            if (!it->backup.empty())
                fs::rename(it->backup, it->old, code);
        }
        undoStaging();
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        PresetReplacement& item = items[i];
        Done step{BackupPath(item.mOldPath), item.mOldPath, {}};
        fs::rename(item.mOldPath, step.backup, code);
        if (code) {
            error = "cannot set aside " + item.mOldPath.string() + ": " + code.message();
            undoSwap();
            return false;
        }
        // Recorded before the second rename with `placed` still empty, so a failure there restores
        // the backup without removing a placed file.
        done.push_back(step);
        fs::rename(staged[i], item.mNewPath, code);
        if (code) {
            error = "cannot put " + item.mNewPath.string() + " in place: " + code.message();
            undoSwap();
            return false;
        }
        done.back().placed = item.mNewPath;
    }
    // From here there is no way back: a backup that cannot be deleted is logged and the call still
    // succeeds.
    for (const Done& step : done)
        if (!fs::remove(step.backup, code))
            CLog::LogMessage("preset", LOG_ERROR, "Could not remove the replaced preset file ", step.backup.string());

    // 4. The rows follow the files; emptied folders of moved presets go.
    for (PresetReplacement& item : items) {
        const bool moved = Normal(item.mNewPath) != Normal(item.mOldPath);
        if (browser != nullptr) {
            if (moved) {
                std::string key;
                // The old row is found by its path and deleted before the new one is added;
                // without this a moved preset could remain listed at a path that has no file.
                browser->GetModel().GetDatabase().execute("SELECT key_id FROM Preset_Id WHERE file_path = ?",
                                                          {NormalizePresetPath(item.mOldPath.string())}, key);
                if (!key.empty())
                    browser->DeletePreset(key, std::string());
            }
            browser->AddOrUpdatePreset(item.mRecord.mId, item.mNewPath.string(), 0, true);
        }
        if (moved) {
            const fs::path folder = item.mOldPath.parent_path();
            // Only the direct parent is considered; an emptied folder above it stays. Inside() is
            // false for the root, so the root is not removed here.
            if (Inside(root, folder) && fs::is_directory(folder, code) && fs::is_empty(folder, code))
                fs::remove(folder, code);
        }
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager

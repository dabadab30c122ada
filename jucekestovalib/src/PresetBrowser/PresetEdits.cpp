// Edits of presets the user already has (rename, move, metadata, favourite), their deletion, the
// browser's list modes and the stepping of the current preset through the filtered list.
//
// The preset file is the master copy: an edit writes the file first (through a temporary file
// renamed over the target) and the row after it; a delete removes the rows and the file in one
// transaction. Paths read from the database are used only when they lie inside the preset root,
// or when they are songs' copies (entries of the playlists, in the songs' folder).

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kAllInstrumentsHost = 60;

std::optional<std::int64_t> KeyOf(const std::string& text)
{
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return std::stoll(text);
}

std::uint64_t NowSeconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// True when `path` names something strictly inside `root` once both are made canonical (links
// followed as far as they exist).
bool LiesInside(const fs::path& root, const fs::path& path)
{
    std::error_code error;
    const fs::path base = fs::weakly_canonical(root, error);
    if (error)
        return false;
    const fs::path full = fs::weakly_canonical(path, error);
    if (error)
        return false;
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f) {
        if (b->empty() && std::next(b) == base.end())
            break; // a trailing separator
        if (f == full.end() || *b != *f)
            return false;
    }
    return f != full.end();
}

} // namespace

std::string PresetBrowserController::GetPresetRoot() const
{
    if (!mPresetRoot.empty())
        return mPresetRoot;
    return fs::path(mModel.GetDatabasePath()).parent_path().string();
}

std::string PresetBrowserController::GetPresetFilePath(const std::string& key)
{
    const auto number = KeyOf(key);
    if (!number)
        return {};
    std::string path;
    mModel.GetDatabase().execute("SELECT file_path FROM Preset_Id WHERE key_id = ?", {*number}, path);
    return path;
}

// ---- Edits --------------------------------------------------------------------------------------

bool PresetBrowserController::updatePreset(const PresetInfoEdit& edit, const std::string& key, bool updateComment,
                                           bool characteristicsEdited, bool tagsEdited)
{
    const auto number = KeyOf(key);
    Database& database = mModel.GetDatabase();
    TextList stored;
    if (number)
        database.execute("SELECT file_path, sound_designer FROM Preset_Id WHERE key_id = ?", {*number}, &CollectAllTexts,
                         &stored);
    if (stored.size() != 2) {
        CLog::LogMessage("preset", LOG_ERROR, "PresetEdits.cpp [ Kestova::JuceKestovaLib::PresetBrowserController::updatePreset ] ",
                         "Preset not found in DB. key_id=", key);
        return false;
    }
    std::error_code error;
    if (!fs::is_regular_file(stored[0], error)) {
        CLog::LogMessage("preset", LOG_ERROR, "PresetEdits.cpp [ Kestova::JuceKestovaLib::PresetBrowserController::updatePreset ] ",
                         "Preset path not exiting. key_id=", key);
        return false;
    }
    const fs::path root = GetPresetRoot();
    const fs::path oldPath = NormalizePresetPath(stored[0]);
    // A song's copy lives in the songs' folder (outside the root in the plug-in): it is edited in
    // place, a new bank written into it without moving it out of its song.
    const bool playlistCopy = !FindPlaylistCopy(key, {}).empty();
    if (!LiesInside(root, oldPath) && !playlistCopy) {
        CLog::LogMessage("preset", LOG_ERROR, "Preset outside the preset root not edited: ", oldPath.string());
        return false;
    }
    if ((!edit.mName.empty() && !IsValidFileName(edit.mName)) || (!edit.mPackName.empty() && !IsValidFileName(edit.mPackName))) {
        CLog::LogMessage("preset", LOG_ERROR, "Preset edit refused: the new name or bank is not a file name. key_id=", key);
        return false;
    }

    PresetData preset;
    // Name and bank follow the file's place, whatever the file says.
    if (!PresetData::ReadPresetFile(oldPath, preset, true, false)) {
        CLog::LogMessage("preset", LOG_ERROR, "Error Can't read preset File ", oldPath.string());
        return false;
    }
    PresetDataId& id = preset.mId;
    if (mSoundDesignMode)
        id.mIsFactory = true;

    // Where the preset goes: its folder, or the new pack's folder of its instrument.
    const bool packChanged = !edit.mPackName.empty() && edit.mPackName != id.mPackName;
    const std::string newName = edit.mName.empty() ? oldPath.filename().string() : edit.mName;
    fs::path folder = oldPath.parent_path();
    if (packChanged && !playlistCopy)
        folder = root / GetInstrumentFullName(static_cast<unsigned>(id.mInstrumentId)) /
                 (id.mIsFactory ? "Factory" : "User") / edit.mPackName;
    const fs::path target = folder / newName;
    // Another preset where this one would go is never replaced: the edit is refused whole.
    if (target != oldPath && fs::exists(fs::symlink_status(target, error))) {
        CLog::LogMessage("preset", LOG_ERROR, "Preset edit refused: a preset already exists at ", target.string(), " (key_id=",
                         key, ")");
        return false;
    }

    if (!edit.mName.empty())
        id.mName = edit.mName;
    if (!edit.mSoundDesigner.empty())
        id.mSoundDesigner = edit.mSoundDesigner;
    if (!edit.mTypeName.empty())
        id.mType = edit.mTypeName;
    if (!edit.mSubtypeName.empty())
        id.mSubtype = edit.mSubtypeName;
    if (characteristicsEdited) {
        GroupedTexts characteristics;
        database.execute("SELECT DISTINCT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON "
                         "ct.key_id = c.type_key INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id "
                         "WHERE pc.preset_key = ?",
                         {*number}, &CollectGroupedTexts, &characteristics);
        id.mCharacteristics = characteristics;
    }
    if (tagsEdited) {
        TextList tags;
        database.execute("SELECT DISTINCT ta.name FROM Tags ta INNER JOIN Preset_Tags pt ON pt.tag_key = ta.key_id WHERE "
                         "pt.preset_key = ?",
                         {*number}, &CollectAllTexts, &tags);
        id.mTags = tags;
    }
    if (!edit.mFavorite.empty())
        id.mIsFavorite = edit.mFavorite == "1";
    id.mTimeLastSave = NowSeconds();
    if (updateComment)
        id.mComment = edit.mComment;
    if (packChanged)
        id.mPackName = edit.mPackName;

    if (packChanged && !playlistCopy) {
        fs::create_directories(folder, error);
        if (error)
            CLog::LogMessage("preset", LOG_ERROR, "Could not create the bank folder ", folder.string(), ": ", error.message());
    }
    if (!PresetData::WritePresetFile(target, preset)) {
        CLog::LogMessage("preset", LOG_ERROR, "Preset edit not written to ", target.string(), " (key_id=", key, ")");
        return false;
    }
    const std::string targetText = NormalizePresetPath(target.string());
    if (target != oldPath) {
        fs::remove(oldPath, error);
        if (error)
            CLog::LogMessage("preset", LOG_ERROR, "Could not remove the old preset file ", oldPath.string(), ": ",
                             error.message());
    }

    if (!mModel.mCurrentPresetPath.empty() && NormalizePresetPath(mModel.mCurrentPresetPath) == oldPath.string()) {
        if (id.mInstrumentId != 0 && !targetText.empty())
            mModel.SetCurrentPreset(id, targetText, -1);
        // A later save of the current sound must go to the new name, not bring the old back.
        if (mLoader != nullptr)
            mLoader->GetTarget().OnCurrentPresetRenamed(id);
    }

    PresetRowUpdate update;
    update.mSoundDesigner = edit.mSoundDesigner.empty() ? stored[1] : std::to_string(GetOrCreateSoundDesigner(edit.mSoundDesigner));
    update.mType = edit.mTypeKey;
    update.mSubtype = edit.mSubtypeKey;
    update.mPack = !edit.mPackKey.empty() ? edit.mPackKey
                   : packChanged          ? std::to_string(GetOrCreatePack(id.mPackName, id.mIsFactory))
                                          : std::string();
    update.mVariation = edit.mVariationKey;
    update.mName = edit.mName;
    update.mFilePath = targetText;
    update.mMode = std::to_string(id.mMode);
    update.mUpdateComment = updateComment;
    update.mWriteMetadata = false;
    const auto written = fs::last_write_time(target, error);
    std::uint64_t saveTime = id.mTimeLastSave;
    if (!error)
        saveTime = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                  std::chrono::file_clock::to_sys(written).time_since_epoch())
                                                  .count());
    UpdatePresetRow(key, id, update, saveTime, id.mPlaylistPreset != 0,
                    GetVariationKey(id.mInstrumentPart1VariationIdx, id.mInstrumentPart1, false),
                    GetVariationKey(id.mInstrumentPart2VariationIdx, id.mInstrumentPart2, false));
    return true;
}

bool PresetBrowserController::SetFavorite(const std::string& key, bool favorite)
{
    if (key.empty())
        return false;
    const std::string path = GetPresetFilePath(key);
    PresetData preset;
    // A preset of the read-only factory folder is marked in its side file under the user's root.
    const bool inFactoryFolder = !path.empty() && !mFactoryFolder.empty() && LiesInside(mFactoryFolder, path);
    if (path.empty() || !(LiesInside(GetPresetRoot(), path) || inFactoryFolder) ||
        !PresetData::ReadPresetFile(path, preset, false, false) || (inFactoryFolder && !preset.mId.mIsFactory)) {
        CLog::LogMessage("preset", LOG_ERROR, "[PresetBrowserController::SetFavorite] Cannot read preset ", path);
        return false;
    }
    preset.mId.mIsFavorite = favorite;
    // With the browser on screen its row takes the mark at once and the list is shown again (its
    // order may follow the favourites).
    if (mBrowserView != nullptr) {
        for (PresetResultRow& row : mModel.mResults) {
            const PresetDataId& listed = row.mIdentity;
            const std::string& kind = preset.mId.mSubtype.empty() ? preset.mId.mType : preset.mId.mSubtype;
            if (listed.mName == preset.mId.mName && (listed.mSubtype.empty() ? listed.mType : listed.mSubtype) == kind)
                row.mIdentity.mIsFavorite = favorite;
        }
        RefreshResults(true, true);
    }
    // The factory file is never rewritten: the mark lives in its side file.
    const bool written = preset.mId.mIsFactory ? WritePresetInfoFile(path, preset.mId) : PresetData::WritePresetFile(path, preset);
    if (!written)
        CLog::LogMessage("preset", LOG_ERROR, "[PresetBrowserController::SetFavorite] Cannot write preset ", path);
    return written;
}

bool PresetBrowserController::SetFavorites(const std::vector<std::string>& keys, bool favorite)
{
    std::vector<std::string> numbers;
    std::vector<std::int64_t> before;
    for (const std::string& key : keys)
        if (const auto number = KeyOf(key)) {
            numbers.push_back(key);
            before.push_back(QueryInt("SELECT favorite FROM Preset_Id WHERE key_id = ?", {*number}));
        }
    if (numbers.empty())
        return true;
    // The column first, in one statement: the refresh that a file's write makes reads the mark
    // from there. Then each preset's own mark, in list order; a file that cannot be written gives
    // its key's column the mark it had.
    UpdatePresetsColumn(numbers, "favorite", std::int64_t{favorite ? 1 : 0});
    bool written = true;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (!SetFavorite(numbers[i], favorite)) {
            UpdatePresetsColumn({numbers[i]}, "favorite", before[i]);
            written = false;
        }
    return written;
}

// ---- Deletion -----------------------------------------------------------------------------------

std::string PresetBrowserController::FindPlaylistCopy(const std::string& key, const std::string& path)
{
    Database& database = mModel.GetDatabase();
    std::string stored;
    if (const auto number = KeyOf(key))
        database.execute("SELECT file_path FROM Preset_Id i, Preset_Playlists p WHERE i.key_id = p.preset_key AND "
                         "p.preset_key = ?",
                         {*number}, stored);
    if (stored.empty() && !path.empty())
        database.execute("SELECT file_path FROM Preset_Id i, Preset_Playlists p WHERE i.key_id = p.preset_key AND "
                         "file_path = ?",
                         {path}, stored);
    if (stored.empty() || !IsPlaylistCopyPath(stored))
        return {};
    return stored;
}

bool PresetBrowserController::DeletePreset(const std::string& key, const std::string& path)
{
    Database& database = mModel.GetDatabase();
    const auto number = KeyOf(key);
    std::optional<Database::Transaction> transaction;
    if (!mState->mBackgroundCheckRunning.load())
        transaction.emplace(database);
    try {
        // An entry of a song: the playlists remove it on their own connection, so this
        // transaction (which holds no change) goes first.
        if (const std::string copy = FindPlaylistCopy(key, path); !copy.empty()) {
            transaction.reset();
            if (!RemovePlaylistCopies({copy}))
                throw std::runtime_error("the preset is a song's copy and there are no playlists to remove it");
            return true;
        }
        if (!path.empty() && !LiesInside(GetPresetRoot(), path))
            throw std::runtime_error("the file lies outside the preset root: " + path);
        if (number) {
            if (database.execute("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {*number}) != SQLITE_OK ||
                database.execute("DELETE FROM Preset_Id WHERE key_id = ?", {*number}) != SQLITE_OK)
                throw std::runtime_error("the rows could not be deleted");
        }
        std::error_code error;
        if (!path.empty() && fs::exists(fs::symlink_status(path, error)) && !fs::remove(path, error))
            throw std::runtime_error(error.message());
        if (transaction && transaction->Commit() != SQLITE_OK)
            throw std::runtime_error("the deletion could not be committed");
        return true;
    } catch (const std::exception& failure) {
        CLog::LogMessage("preset", LOG_ERROR, "PresetEdits.cpp [ Kestova::JuceKestovaLib::PresetBrowserController::DeletePreset ] ",
                         "Failed to remove preset ", key, " with error : ", failure.what());
        return false; // the transaction rolls back when it goes out of scope
    }
}

bool PresetBrowserController::DeletePresetByPath(const std::string& path)
{
    std::string key;
    mModel.GetDatabase().execute("SELECT key_id FROM Preset_Id WHERE file_path = ?", {path}, key);
    return DeletePreset(key, path);
}

void PresetBrowserController::DeletePack(const std::string& packName, std::int32_t instrument)
{
    if (!IsSafePathComponent(packName)) {
        CLog::LogMessage("preset", LOG_ERROR, "A bank whose name is not a file name is not deleted: ", packName);
        return;
    }
    Database& database = mModel.GetDatabase();
    std::vector<std::pair<std::string, std::string>> found;
    // The bank's presets as the browser lists them: songs' copies (hidden rows) stay in their songs.
    database.execute("SELECT pi.file_path, pi.instrument_key FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack "
                     "WHERE p.name = ? AND pi.hide_in_browser = 0",
                     {packName}, &CollectTextPairs, &found);
    std::set<std::string> fullNames;
    for (const auto& [path, instrumentKey] : found) {
        const auto index = KeyOf(instrumentKey);
        if (!index || (instrument != kAllInstrumentsHost && *index != instrument))
            continue;
        fullNames.insert(GetInstrumentFullName(static_cast<unsigned>(*index)));
        DeletePresetByPath(path);
    }
    const fs::path root = GetPresetRoot();
    std::error_code error;
    for (const std::string& fullName : fullNames) {
        if (!IsSafePathComponent(fullName))
            continue;
        // Only the pack's own folders, and only when they are empty (side files stay).
        for (const char* kind : {"Factory", "User"}) {
            const fs::path folder = root / fullName / kind / packName;
            if (fs::is_directory(fs::symlink_status(folder, error)) && LiesInside(root, folder))
                fs::remove(folder, error);
        }
    }
    const fs::path description = root / (packName + ".json");
    if (fs::is_regular_file(fs::symlink_status(description, error)))
        fs::remove(description, error);
    // The bank's shared files (its images and the like) beside the preset root go with it.
    if (!root.empty()) {
        const fs::path shared = (root / ".." / "Shared" / packName).lexically_normal();
        if (fs::is_directory(fs::symlink_status(shared, error))) {
            fs::remove_all(shared, error);
            if (error)
                CLog::LogMessage("preset", LOG_ERROR, "The bank's shared folder could not be removed: ", shared.string(),
                                 " (", error.message(), ")");
        }
    }
    DeleteUnusedFilterValues(true);
}

// ---- Selection and list modes --------------------------------------------------------------------

void PresetBrowserController::ResetFilters(bool refresh)
{
    mRequest.mSearchText.clear();
    for (SmartFilledController* list : {static_cast<SmartFilledController*>(&mPacks),
                                        static_cast<SmartFilledController*>(&mTypes),
                                        static_cast<SmartFilledController*>(&mSubtypes),
                                        static_cast<SmartFilledController*>(&mCharacteristics),
                                        static_cast<SmartFilledController*>(&mVariations),
                                        static_cast<SmartFilledController*>(&mDesigners)}) {
        list->SetSelection({}, false);
        list->RefreshViews();
    }
    if (refresh) {
        mUserBanks.SetSelection({}, false);
        mUserBanks.RefreshViews();
        RefreshResults(true, true);
    }
}

void PresetBrowserController::SetListModes(bool favorites, bool recents, bool userPresets)
{
    const bool userChanged = mRequest.mUserPresetsOnly != userPresets;
    mRequest.mFavoritesOnly = favorites;
    mRequest.mRecentsOnly = recents;
    mRequest.mUserPresetsOnly = userPresets;
    // "My Presets" sorts by bank; leaving it gives the designers' column back.
    if (userChanged && mBrowserView != nullptr)
        mBrowserView->ResetResultSort(userPresets ? 1 : 0);
}

void PresetBrowserController::ShowLikedSounds()
{
    ResetFilters(false);
    SetListModes(true, false, false);
    if (mBrowserView != nullptr)
        mBrowserView->ScrollResultsToTop();
    RefreshResults(true, true);
}

void PresetBrowserController::ShowRecentlyPlayed()
{
    ResetFilters(false);
    SetListModes(false, true, false);
    if (mBrowserView != nullptr)
        mBrowserView->ScrollResultsToTop();
    RefreshResults(true, true);
}

void PresetBrowserController::ShowMyPresets()
{
    ResetFilters(false);
    SetListModes(false, false, true);
    if (mBrowserView != nullptr)
        mBrowserView->ScrollResultsToTop();
    RefreshResults(true, true);
}

void PresetBrowserController::ClearListModes(bool resetFilters)
{
    SetListModes(false, false, false);
    if (resetFilters) {
        ResetFilters(true);
        return;
    }
    if (mBrowserView != nullptr)
        mBrowserView->ScrollResultsToTop();
    RefreshResults(true, true);
}

void PresetBrowserController::SetPresetOpened(const std::string& path)
{
    const auto now = static_cast<std::int64_t>(NowSeconds());
    Database& database = mModel.GetDatabase();
    std::string key;
    database.execute("SELECT key_id FROM Preset_Id WHERE file_path = ?", {NormalizePresetPath(path)}, key);
    if (const auto number = KeyOf(key); number && *number > 0)
        database.execute("UPDATE Preset_Id SET time_last_open = ? WHERE key_id = ?", {std::to_string(now), *number});
}

// ---- Stepping -----------------------------------------------------------------------------------

void PresetBrowserController::SelectNextResultFrom(std::int32_t row)
{
    const auto& rows = mModel.mResults;
    for (auto i = static_cast<std::size_t>(std::max(row, 0)); row >= 0 && i < rows.size(); ++i) {
        if (rows[i].mFilePath.empty())
            continue;
        mModel.SetCurrentPreset(rows[i].mIdentity, rows[i].mFilePath, static_cast<std::int32_t>(i));
        return;
    }
}

std::pair<std::string, std::string> PresetBrowserController::PeekPreset(std::int32_t steps)
{
    std::int32_t from = mModel.mHighlightedRow;
    if (from < 0)
        from = std::max(FindCurrentPresetRow(mModel, mModel.mSelectedRow), 0);
    const auto count = static_cast<std::int64_t>(mModel.mResults.size());
    if (count == 0)
        return {};
    const std::int64_t step = std::clamp<std::int64_t>(steps, -1, 1);
    std::pair<std::string, std::string> names;
    for (std::int64_t i = 1; i <= count; ++i) {
        const auto row = static_cast<std::int32_t>(((count + i * step + from) % count + count) % count);
        names = mModel.GetResultAt(row);
        if (!names.first.empty())
            break;
    }
    return names;
}

void PresetBrowserController::SelectPreviousResultFrom(std::int32_t row)
{
    const auto& rows = mModel.mResults;
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return;
    for (std::int32_t i = row; i >= 0; --i) {
        const PresetResultRow& result = rows[static_cast<std::size_t>(i)];
        if (result.mFilePath.empty())
            continue;
        mModel.SetCurrentPreset(result.mIdentity, result.mFilePath, i);
        return;
    }
}

std::int32_t PresetBrowserController::SelectNextRow(bool wrap)
{
    const auto count = static_cast<std::int32_t>(mModel.mResults.size());
    if (count == 0)
        return -1;
    const std::int32_t current = FindCurrentPresetRow(mModel, mModel.mSelectedRow);
    std::int32_t next = current + 1;
    if (next >= count) {
        if (!wrap)
            return -1;
        next = 0;
    }
    const std::int32_t before = mModel.mSelectedRow;
    mModel.mSelectedRow = -1;
    SelectNextResultFrom(next);
    if (mModel.mSelectedRow < 0 && wrap && next > 0)
        SelectNextResultFrom(0);
    if (mModel.mSelectedRow < 0) {
        mModel.mSelectedRow = before;
        return -1;
    }
    return mModel.mSelectedRow;
}

std::int32_t PresetBrowserController::SelectPreviousRow(bool wrap)
{
    const auto count = static_cast<std::int32_t>(mModel.mResults.size());
    if (count == 0)
        return -1;
    const std::int32_t current = FindCurrentPresetRow(mModel, mModel.mSelectedRow);
    // A preset loaded from outside the list steps back to the list's start, as next does.
    std::int32_t previous = current < 0 ? 0 : current - 1;
    if (previous < 0) {
        if (!wrap)
            return -1;
        previous = count - 1;
    }
    const std::int32_t before = mModel.mSelectedRow;
    mModel.mSelectedRow = -1;
    SelectPreviousResultFrom(previous);
    if (mModel.mSelectedRow < 0 && wrap)
        SelectPreviousResultFrom(count - 1);
    if (mModel.mSelectedRow < 0) {
        mModel.mSelectedRow = before;
        return -1;
    }
    return mModel.mSelectedRow;
}

std::int32_t PresetBrowserController::SelectNextPreset(bool wrap)
{
    const std::int32_t selected = SelectNextRow(wrap);
    return selected >= 0 && LoadResultRow(selected) ? selected : -1;
}

std::int32_t PresetBrowserController::SelectPreviousPreset(bool wrap)
{
    const std::int32_t selected = SelectPreviousRow(wrap);
    return selected >= 0 && LoadResultRow(selected) ? selected : -1;
}

bool PresetBrowserController::LoadResultRow(std::int32_t row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= mModel.mResults.size())
        return false;
    const PresetResultRow result = mModel.mResults[static_cast<std::size_t>(row)];
    if (result.mFilePath.empty())
        return false;
    if (result.mIdentity.mInstrumentId != 0)
        mModel.SetCurrentPreset(result.mIdentity, result.mFilePath, row);
    if (mLoader == nullptr)
        return false;
    OnResultRowChosen();
    mLastLoadResult = mLoader->InitPresetToLoad(0, mModel.mCurrentPresetPath, static_cast<std::uint32_t>(mInstrument), true, false);
    if (mLoadResultHandler)
        mLoadResultHandler(mLastLoadResult);
    if (mLastLoadResult == PresetLoader::kPrepared)
        mLoader->LoadInitializedPreset();
    return true;
}

bool PresetBrowserController::IsInsidePresetFolders(const std::string& path) const
{
    if (path.empty())
        return false;
    const fs::path root = GetPresetRoot();
    const fs::path file = path;
    if (file.is_relative())
        return !root.empty() && LiesInside(root, root / file);
    return (!root.empty() && LiesInside(root, file)) || (!mFactoryFolder.empty() && LiesInside(mFactoryFolder, file));
}

bool PresetBrowserController::LoadPresetFile(std::uint32_t part, const std::string& path, bool checkFile)
{
    if (part == 0 && path.empty())
        return false;
    if (mInfoEditing) {
        CLog::LogMessage("preset", LOG_WARNING, "Do not load the preset when we changed its info through the info panel");
        return false;
    }
    if (mLoader == nullptr)
        return false;
    // A preset loaded from anywhere but the playlist ends the playlist's current entry (the
    // playlist's own loads come back here while it is busy and keep their entry).
    if (part == 0)
        OnResultRowChosen();
    std::string full = path;
    std::error_code error;
    if (!full.empty() && !fs::exists(full, error)) {
        const fs::path root = GetPresetRoot();
        // A relative path is taken under the root, never above it.
        if (!LiesInside(root, root / full)) {
            CLog::LogMessage("preset", LOG_ERROR, "Preset path outside the preset root refused: ", path);
            return false;
        }
        full = (root / full).string();
    }
    mLastLoadResult = mLoader->InitPresetToLoad(part, full, static_cast<std::uint32_t>(mInstrument), checkFile, false);
    if (mLoadResultHandler)
        mLoadResultHandler(mLastLoadResult);
    if (mLastLoadResult == PresetLoader::kPrepared) {
        // The file is the browser's current preset: stepping goes on from its row, and an edit
        // of its file (a rename) follows it into the loaded sound.
        if (part == 0) {
            const PresetDataId identity = mLoader->GetPendingPreset().mId;
            mModel.SetCurrentPreset(identity, NormalizePresetPath(full), -1);
            mModel.mSelectedRow = FindCurrentPresetRow(mModel, -1);
        }
        mLoader->LoadInitializedPreset();
        // The toolbars and part views show the file that came in.
        mLoader->GetTarget().NotifyCurrentPresetChanged();
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib

// The database pass: drops rows of vanished preset files, scans the preset folders and writes new
// and changed presets, repairs rows without type or variation, and reloads the featured list and
// the descriptions. Unchanged files cost one map lookup and one stat: none is opened.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

// Presets are written in transactions of this many, so that other connections get their turn.
constexpr unsigned kPresetsPerTransaction = 31;
// The pause between two looks at mPresetsChanged while ProcessFoundFiles waits for the flag to be
// cleared.
constexpr auto kChangesPollPeriod = std::chrono::milliseconds(50);

// Strict parse: the whole text has to be one decimal number that fits 64 bits. "42" gives 42; an
// empty text, "42a", " 42", "-1" and an overflowing number give no value, so callers can tell a
// damaged value from a real 0.
std::optional<std::uint64_t> ParseUnsigned(const std::string& text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that is no digit, so the end pointer is
    // compared as well: "42a" parses as 42 without an error but ends one character early.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The cast matters: toupper is undefined for a negative value, which a plain char can hold for
    // bytes above 127.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// ZEPH_INDEX_PACE_MS=N (1..100, for tests of what the editor shows while a pass runs): every file
// a background pass looks at takes at least N ms (never inside a write's transaction), so the pass
// lasts a known least time on any machine. Unset or out of range: no pacing.
std::chrono::milliseconds IndexPace()
{
    // Read once, at the first call, and kept for the life of the process; a later change of the
    // environment variable has no effect.
    static const std::chrono::milliseconds pace = [] {
        const char* text = std::getenv("ZEPH_INDEX_PACE_MS");
        const auto value = ParseUnsigned(text != nullptr ? text : "");
        return std::chrono::milliseconds(value && *value >= 1 && *value <= 100 ? static_cast<int>(*value) : 0);
    }();
    return pace;
}

// One file of a pass done (on the worker's own thread, never the message thread's).
void PaceStep(bool backgroundWorker)
{
    if (backgroundWorker && IndexPace().count() != 0)
        std::this_thread::sleep_for(IndexPace());
}

// Row callback for ReadExistingRows: maps file path to (save time, row key). A missing save time
// becomes an empty text, which ParseUnsigned later refuses, so such a file is treated like one
// with a damaged time. It returns 0 even for a skipped row, because any other value would make
// SQLite abort the query.
int CollectExistingRow(void* target, int columns, char** texts, char**)
{
    if (columns != 3 || texts[0] == nullptr)
        return 0;
    static_cast<PresetBrowserController::ExistingRows*>(target)->emplace(
        texts[0], std::make_pair(texts[1] != nullptr ? texts[1] : "", texts[2] != nullptr ? texts[2] : ""));
    return 0;
}

} // namespace

// Gives a path the one spelling, absolute and with links resolved, under which paths are compared
// as plain text. The path has to exist for that; if it doesn't, the text comes back unchanged.
std::string NormalizePresetPath(const std::string& path)
{
    std::error_code error;
    const fs::path canonical = fs::canonical(fs::absolute(fs::path(path), error), error);
    return error ? path : canonical.string();
}

// The distinct filter values met in a batch of presets. Gathering them first lets InsertScanValues
// write each value once per batch, ahead of the preset rows, instead of once per preset.
struct PresetBrowserController::ScanValues
{
    std::set<std::int32_t> mInstruments;
    // The factory flag is part of the identity: a factory pack and a user pack of the same name
    // are two entries.
    std::set<std::pair<std::string, bool>> mPacks;
    std::set<std::string> mTypes;
    std::set<std::string> mLegacyTypes;
    // Subtype first, then the type it belongs to; the same subtype name under two types makes two
    // entries.
    std::set<std::pair<std::string, std::string>> mSubtypes;
    std::set<std::string> mSoundDesigners;
    std::map<std::string, std::vector<std::string>> mCharacteristics;
    std::set<std::string> mTags;

    // Merges one preset's values into the sets. Empty types, legacy types and sound designers are
    // left out, so they never become filter entries.
    void Add(const PresetDataId& identity)
    {
        mInstruments.insert(identity.mInstrumentId);
        mPacks.emplace(identity.mPackName, identity.mIsFactory);
        if (!identity.mType.empty())
            mTypes.insert(identity.mType);
        if (!identity.mLegacyType.empty())
            mLegacyTypes.insert(identity.mLegacyType);
        if (!identity.mType.empty())
            mSubtypes.emplace(identity.mSubtype, identity.mType);
        if (!identity.mSoundDesigner.empty())
            mSoundDesigners.insert(identity.mSoundDesigner);
        // Names are kept per category in the order they were first seen, which is why this is a
        // list with a search for duplicates and not a set.
        for (const auto& [category, names] : identity.mCharacteristics) {
            auto& list = mCharacteristics[category];
            for (const std::string& name : names)
                if (std::find(list.begin(), list.end(), name) == list.end())
                    list.push_back(name);
        }
        mTags.insert(identity.mTags.begin(), identity.mTags.end());
    }
};

// Takes a snapshot of the stored rows, so that the pass can decide per file from memory whether it
// is new, changed or unchanged, without a query for each.
PresetBrowserController::ExistingRows PresetBrowserController::ReadExistingRows()
{
    ExistingRows rows;
    mModel.GetDatabase().execute("SELECT file_path, time_last_save, key_id FROM Preset_Id", &CollectExistingRow, &rows);
    return rows;
}

// Runs the whole pass. A stop request is honoured between steps, and exceptions end the pass but
// not the function: the status, the checkpoint and mWaitingForUpdate at the end are reached in
// each case, so nobody is left waiting for a pass that failed.
void PresetBrowserController::populateDatabase(bool noWait)
{
    if (!StopRequested()) {
        try {
            // Has to come before the disk check: rows that point into another copy of the factory
            // folder may name files that are gone, and the check would delete them with their
            // links instead of letting them follow.
            RepointFactoryRows();
            CheckDatabaseAgainstDisk();
            const std::string& databasePath = mModel.GetDatabasePath();
            if (databasePath.empty()) {
                // Nothing to mirror; the status rows are still released below.
                CLog::LogMessage("database", LOG_ERROR, "populateDatabase without a database path");
            } else {
                const fs::path root = GetPresetRoot();
                RegisterAllVariations();
                // Read after the two steps above, so the map holds the corrected paths and no rows
                // that were just deleted.
                ExistingRows existing = ReadExistingRows();

                // Every folder is listed first, so that progress has its total from the start.
                const std::string ownName = GetInstrumentFullName(static_cast<unsigned>(mInstrument));
                std::vector<std::vector<FoundFile>> scans;
                std::size_t firstFactoryScan = 0;
                // Lists one root into scans, a list of files per instrument folder. An empty or
                // absent root adds nothing, which is how a setup without a factory folder passes
                // through.
                auto scanRoot = [&](const fs::path& top, bool factory) {
                    std::error_code error;
                    if (top.empty() || !fs::is_directory(top, error))
                        return;
                    // The folder of this instance's own instrument is listed first, so its presets
                    // are also written first; the loop below skips it to avoid listing it twice.
                    const fs::path ownFolder = top / ownName;
                    if (fs::is_directory(ownFolder, error))
                        scans.push_back(CollectPresetFiles(NormalizePresetPath(ownFolder.string()), {}));
                    for (const fs::directory_entry& entry : fs::directory_iterator(top, error)) {
                        if (StopRequested())
                            break;
                        if (entry.path() != ownFolder && entry.is_directory())
                            scans.push_back(CollectPresetFiles(NormalizePresetPath(entry.path().string()), {}));
                    }
                    if (!factory)
                        return;
                    // A preset the user's root holds at the same place takes this one's row.
                    const std::string prefix = NormalizePresetPath(top.string()) + "/";
                    // Looks just at the lists added for the factory root. For a factory file
                    // <top>/A/Factory/P/x, the part A/Factory/P/x is looked up under the user's
                    // root, and if it exists there the factory file is dropped from the list.
                    for (std::size_t i = firstFactoryScan; i < scans.size(); ++i)
                        std::erase_if(scans[i], [&](const FoundFile& file) {
                            std::error_code missing;
                            // The prefix ends in a slash, so the remainder is relative. That is
                            // needed: joining an absolute path with the / operator would discard
                            // root. A linked file that resolved to somewhere outside the factory
                            // folder doesn't match the prefix and stays.
                            return file.mPath.compare(0, prefix.size(), prefix) == 0 &&
                                   fs::exists(root / file.mPath.substr(prefix.size()), missing);
                        });
                };
                scanRoot(root, false);
                // Marks where the factory lists begin; it must be set between the two scans, or
                // the user's own files would be tested against themselves.
                firstFactoryScan = scans.size();
                scanRoot(mFactoryFolder, true);
                for (auto& files : scans) {
                    if (StopRequested())
                        break;
                    // The same map goes through all the lists, and each list is written and
                    // announced on its own, so presets become visible folder by folder.
                    ProcessFoundFiles(files, noWait, existing, true, false);
                }
                // These repairs work on the rows the scan has just written, so they are left to a
                // later pass if this one was stopped.
                if (!StopRequested()) {
                    RepairUntypedPresets();
                    ImportFeaturedPresets();
                    FixDefaultVariations();
                    ImportDescriptions();
                }
            }
        } catch (const std::exception& error) {
            CLog::LogMessage("database", LOG_ERROR, "Error during populateDatabase: ", error.what());
        } catch (...) {
            CLog::LogMessage("database", LOG_ERROR, "Error during populateDatabase");
        }
    }
    // The counter is left where the pass brought it: set back to "0" it could read as the value
    // another instance saw last, which would then miss the pass's rows.
    mModel.SetStatus("DBUpdate", "0");
    mModel.GetDatabase().Checkpoint(Database::CheckpointMode::Passive);
    // Cleared last, after the status row and the checkpoint, so whoever watches this flag finds
    // both done.
    mState->mWaitingForUpdate = false;
}

std::vector<PresetBrowserController::FoundFile> PresetBrowserController::CollectPresetFiles(const std::string& folder,
                                                                                            const std::string& packFilter)
{
    std::vector<FoundFile> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        CLog::LogMessage("preset", LOG_ERROR, fs::path(__FILE__).filename().string(), ":", __LINE__,
                         " [ Kestova::JuceKestovaLib::PresetBrowserController::processPresetsFiles ] ",
                         "[DIR NOT FOUND] Cannot process presets ", folder);
        return files;
    }
    for (const fs::directory_entry& level1 : fs::directory_iterator(folder)) {
        if (StopRequested())
            break;
        if (!level1.is_directory())
            continue;
        for (const fs::directory_entry& pack : fs::directory_iterator(level1.path())) {
            if (!pack.is_directory())
                continue;
            if (!packFilter.empty() && !EqualIgnoringCase(pack.path().filename().string(), packFilter))
                continue;
            // The pack folder is made canonical once; a file that is itself a link is resolved.
            const std::string packPath = NormalizePresetPath(pack.path().string());
            for (const fs::directory_entry& file : fs::directory_iterator(pack.path())) {
                // The test follows links, so a link to a regular file passes here and is resolved
                // below, while a dangling link is dropped.
                if (!file.is_regular_file())
                    continue;
                const std::string name = file.path().filename().string();
                // Skips hidden files, whose names start with a dot.
                if (name.size() > 1 && name[0] == '.')
                    continue;
                FoundFile found;
                found.mName = name;
                // The path has to be spelled just as it is stored in file_path, since
                // ProcessFoundFiles finds the row by it. Joining the canonical pack path and the
                // name gives that for an ordinary file without resolving each one on disk.
                found.mPath = file.is_symlink() ? NormalizePresetPath(file.path().string()) : packPath + "/" + name;
                struct stat status{};
                if (::stat(found.mPath.c_str(), &status) != 0)
                    continue; // vanished meanwhile
                found.mTime = static_cast<std::uint64_t>(status.st_mtime);
                files.push_back(std::move(found));
            }
        }
    }
    // Added to, not set: several folders are listed before any file is processed, and the total
    // has to cover them all.
    mState->mProgressTotal += static_cast<std::uint32_t>(files.size());
    return files;
}

void PresetBrowserController::processPresetsFiles(const std::string& folder, bool noWait, ExistingRows& existing,
                                                  const std::string& packFilter, bool useTransaction, bool hideInBrowser)
{
    std::vector<FoundFile> files = CollectPresetFiles(folder, packFilter);
    ProcessFoundFiles(files, noWait, existing, useTransaction, hideInBrowser);
}

// Works in two phases: first the files are compared with the stored rows and the new or changed
// ones are read, then the results are written. No transaction is open during the reads, so slow
// file access doesn't hold up other connections.
void PresetBrowserController::ProcessFoundFiles(std::vector<FoundFile>& files, bool noWait, ExistingRows& existing,
                                                bool useTransaction, bool hideInBrowser)
{
    // The flag is set at the end of a batch that wrote something. Waiting for it to be cleared
    // keeps one batch from piling onto another whose changes have not been picked up yet; noWait
    // skips this, and a stop request ends it.
    if (!noWait)
        while (mState->mPresetsChanged.load() && !StopRequested())
            std::this_thread::sleep_for(kChangesPollPeriod);
    if (StopRequested())
        return;

    struct Work
    {
        std::uint64_t mTime;
        // The row's key for an update, the file path for an insert; the two lists are never mixed,
        // so the meaning follows from the list.
        std::string mKeyOrPath;
        PresetDataId mIdentity;
    };
    std::vector<Work> updates;
    std::vector<Work> inserts;
    ScanValues values;
    for (const FoundFile& file : files) {
        if (StopRequested())
            break;
        PaceStep(mIsBackgroundWorker);
        ++mState->mProgressCount;
        const auto row = existing.find(file.mPath);
        if (row != existing.end()) {
            const auto stored = ParseUnsigned(row->second.first);
            if (!stored)
                continue; // a damaged save time: this file is left alone this pass
            // Any difference counts, not just a later time, so a preset replaced by an older copy,
            // for instance from a backup, is read again.
            if (*stored != file.mTime) {
                Work work{file.mTime, row->second.second, {}};
                ++mState->mPresetFilesRead;
                if (PresetData::ReadPresetId(file.mPath, work.mIdentity))
                    values.Add(work.mIdentity);
                updates.push_back(std::move(work));
            }
            // The key was copied into the work item above; the iterator can't be used after this.
            existing.erase(row);
            continue;
        }
        Work work{file.mTime, file.mPath, {}};
        ++mState->mPresetFilesRead;
        if (PresetData::ReadPresetId(file.mPath, work.mIdentity)) {
            // A new preset without a sound designer takes its file name for one. This has to
            // happen before values.Add, or the name would be missing from the sound designers
            // inserted ahead of the row.
            if (work.mIdentity.mSoundDesigner.empty())
                work.mIdentity.mSoundDesigner = file.mName;
            values.Add(work.mIdentity);
        }
        inserts.push_back(std::move(work));
    }

    // Filter values go in before the presets that refer to them.
    InsertScanValues(values, useTransaction);

    // The rows to write count as much as the files read: writing is most of a first pass, and a
    // progress that counted the reads alone stood near its end while the rows were written.
    mState->mProgressTotal += static_cast<std::uint32_t>(updates.size() + inserts.size());
    Database& database = mModel.GetDatabase();
    // Optional, because the transaction is ended and replaced in mid-loop, and because callers can
    // ask for none at all.
    std::optional<Database::Transaction> transaction;
    if (useTransaction)
        transaction.emplace(database);
    unsigned written = 0;
    // Counts a written row and renews the transaction after each full group. With 70 rows it
    // commits after 31 and after 62, and the commit below the loops takes the last 8.
    auto afterWrite = [&] {
        ++mState->mProgressCount;
        if (++written % kPresetsPerTransaction == 0 && transaction) {
            transaction->Commit();
            // The finished transaction is destroyed before the next one begins, as SQLite doesn't
            // allow one inside another on the same connection.
            transaction.reset();
            transaction.emplace(database);
        }
    };
    for (const Work& work : updates) {
        if (StopRequested())
            break;
        updatePresetFromFile(work.mIdentity, work.mKeyOrPath, work.mTime, hideInBrowser);
        afterWrite();
    }
    for (const Work& work : inserts) {
        if (StopRequested())
            break;
        addPresetFromFile(work.mIdentity, work.mKeyOrPath, work.mTime, false, hideInBrowser);
        afterWrite();
    }
    // Also reached after a stop request: rows written so far are kept, and the rest still count as
    // new or changed in the next pass.
    if (transaction)
        transaction->Commit();
    // Announced after the commit, so that whoever reacts to the counter or the flag can already
    // see the rows. A batch without writes announces nothing.
    if (written != 0) {
        IncrementUpdateCounter();
        mState->mPresetsChanged = true;
    }
}

// Writes the gathered values in a transaction of their own, committed before the caller opens the
// one for the presets. Types come before subtypes, since each subtype names its type.
void PresetBrowserController::InsertScanValues(const ScanValues& values, bool useTransaction)
{
    std::optional<Database::Transaction> transaction;
    if (useTransaction)
        transaction.emplace(mModel.GetDatabase());
    InsertInstruments(values.mInstruments);
    InsertTypesV2(values.mTypes);
    InsertTypes(values.mLegacyTypes);
    InsertSubtypes(values.mSubtypes);
    InsertSoundDesigners(values.mSoundDesigners);
    InsertPacks(values.mPacks);
    InsertCharacteristics(values.mCharacteristics);
    InsertTags(values.mTags);
    if (transaction)
        transaction->Commit();
}

// Builds the condition that limits a query to this model's instruments; the query has to name
// Preset_Id as pi. Keys "3" and "7" give "pi.instrument_key IN (3, 7)". Without instruments the
// condition is "0", which is false for each row, so the disk check then deletes nothing.
std::string PresetBrowserController::InstrumentClause() const
{
    // Instrument keys are this system's own decimal numbers.
    std::string list;
    // Going through a number and back means that only digits and a sign can reach the SQL text.
    for (const std::string& key : mModel.GetInstruments())
        list += (list.empty() ? "" : ", ") + std::to_string(std::atoi(key.c_str()));
    return list.empty() ? "0" : "pi.instrument_key IN (" + list + ")";
}

// Deletes the rows of presets whose files are gone, within this model's instruments; rows of other
// instruments are left as they are.
void PresetBrowserController::CheckDatabaseAgainstDisk()
{
    Database& database = mModel.GetDatabase();
    std::vector<std::pair<std::string, std::string>> rows;
    // Room for every row first (a library of tens of thousands of presets); a count that cannot
    // be read reserves nothing.
    const std::string clause = InstrumentClause();
    unsigned count = 0;
    if (database.execute("SELECT COUNT(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE " + clause,
                         &CollectFirstUnsigned, &count) == SQLITE_OK)
        rows.reserve(count);
    database.execute("SELECT pi.key_id, pi.file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE " +
                         clause + " ORDER BY pi.file_path",
                     &CollectTextPairs, &rows);
    SqlValues gone;
    for (const auto& [key, path] : rows) {
        // Leaves before anything is deleted: the deletions below start once all rows have been
        // checked.
        if (StopRequested())
            return;
        struct stat status{};
        if (::stat(path.c_str(), &status) != 0)
            gone.emplace_back(std::int64_t{std::atoll(key.c_str())});
    }
    if (!gone.empty()) {
        // One transaction for the rows and their links, so other connections never see a deleted
        // preset whose tags are still there.
        Database::Transaction transaction(database);
        // Every link of a vanished preset goes with it.
        for (std::size_t first = 0; first < gone.size(); first += 500) {
            const SqlValues chunk(gone.begin() + static_cast<std::ptrdiff_t>(first),
                                  gone.begin() + static_cast<std::ptrdiff_t>(std::min(gone.size(), first + 500)));
            const std::string list = "(" + SqlPlaceholders(chunk.size()) + ")";
            database.execute("DELETE FROM `Preset_Id` WHERE key_id IN " + list, chunk);
            for (const char* table : {"Preset_Characteristics", "Preset_Tags", "Preset_Metadata"})
                database.execute(std::string("DELETE FROM ") + table + " WHERE preset_key IN " + list, chunk);
        }
        transaction.Commit();
    }
    // Comes after the deletions, which may have removed the last preset that used a value.
    DeleteUnusedFilterValues(true);
    IncrementUpdateCounter();
}

// Makes rows of another copy of the factory folder point to this one, or drops them if this one's
// file already has a row. Moving a row keeps its key, so its tags, characteristics and metadata
// stay attached.
void PresetBrowserController::RepointFactoryRows()
{
    if (mFactoryFolder.empty())
        return;
    // The closing slash keeps a sibling from matching: "/a/Lib/" is no prefix of "/a/Lib2/x".
    const std::string factory = NormalizePresetPath(mFactoryFolder) + "/";
    const std::string user = NormalizePresetPath(GetPresetRoot()) + "/";
    Database& database = mModel.GetDatabase();
    std::vector<std::pair<std::string, std::string>> rows;
    database.execute("SELECT key_id, file_path FROM Preset_Id", &CollectTextPairs, &rows);
    // All paths that have a row, including those given out by moves further down. If two old
    // copies hold the same preset, the first row moves and the second finds the path taken and is
    // dropped.
    std::set<std::string> paths;
    for (const auto& row : rows)
        paths.insert(row.second);
    std::vector<std::pair<std::int64_t, std::string>> moves;
    SqlValues stale;
    for (const auto& [key, path] : rows) {
        if (StopRequested())
            return;
        if (path.compare(0, user.size(), user) == 0)
            continue;
        if (path.compare(0, factory.size(), factory) == 0) {
            // The user's root now holds a preset at the same place: its row replaces this one.
            std::error_code error;
            if (fs::exists(user + path.substr(factory.size()), error))
                stale.emplace_back(std::int64_t{std::atoll(key.c_str())});
            continue;
        }
        // <other copy>/<instrument>/<Factory or User>/<pack>/<name>: the same four parts here.
        const fs::path stored(path);
        const fs::path pack = stored.parent_path();
        const fs::path kind = pack.parent_path();
        const fs::path instrument = kind.parent_path();
        // Paths without the expected folder pattern can't be mapped to this copy and are left
        // alone.
        if ((kind.filename() != "Factory" && kind.filename() != "User") || !instrument.has_filename())
            continue;
        // With the factory folder /new, a stored /old/A/Factory/P/x becomes /new/A/Factory/P/x.
        const std::string here = factory + instrument.filename().string() + "/" + kind.filename().string() + "/" +
                                 pack.filename().string() + "/" + stored.filename().string();
        std::error_code error;
        // If this copy doesn't have the file, the row keeps its old path, and the disk check that
        // follows decides whether it stays.
        if (!fs::is_regular_file(here, error))
            continue;
        const std::int64_t id = std::atoll(key.c_str());
        if (paths.count(here) != 0)
            stale.emplace_back(id);
        else {
            moves.emplace_back(id, here);
            paths.insert(here);
        }
    }
    if (moves.empty() && stale.empty())
        return;
    CLog::LogMessage("database", LOG_NOTICE, "Factory presets of another copy of the factory folder: ", moves.size(),
                     " rows follow this one, ", stale.size(), " are dropped");
    {
        Database::Transaction transaction(database);
        for (const auto& [id, here] : moves)
            database.execute("UPDATE Preset_Id SET file_path = ? WHERE key_id = ?", {here, id});
        for (const SqlValue& id : stale) {
            database.execute("DELETE FROM `Preset_Id` WHERE key_id = ?", {id});
            for (const char* table : {"Preset_Characteristics", "Preset_Tags", "Preset_Metadata"})
                database.execute(std::string("DELETE FROM ") + table + " WHERE preset_key = ?", {id});
        }
        transaction.Commit();
    }
    IncrementUpdateCounter();
}

// Changes a number in the status table that other instances compare with the one they saw last.
// "41" becomes "42"; an empty or unreadable value, or 4294967295, starts again at "0". If the
// status can't be read, nothing is written.
void PresetBrowserController::IncrementUpdateCounter()
{
    std::string value;
    std::uint64_t timestamp = 0;
    if (mModel.GetStatus("UpdateCounter", value, timestamp) == SQLITE_OK) {
        std::string next = "0";
        if (!value.empty()) {
            const auto parsed = ParseUnsigned(value);
            next = parsed && *parsed < 0xFFFFFFFFull ? std::to_string(*parsed + 1) : "0";
        }
        mModel.SetStatus("UpdateCounter", next);
    }
    // A passive checkpoint moves what it can from the write-ahead log without waiting for other
    // connections.
    mModel.GetDatabase().Checkpoint(Database::CheckpointMode::Passive);
}

// Asks for the key of each known variation before any preset is scanned. An instrument without a
// variation table is registered with index 0 alone.
void PresetBrowserController::RegisterAllVariations()
{
    for (std::int32_t instrument = 0; instrument < static_cast<std::int32_t>(kInstrumentCount); ++instrument) {
        const InstrumentVariation* variation = FindInstrumentVariation(instrument);
        if (variation == nullptr) {
            GetVariationKey(0, instrument, true);
            continue;
        }
        for (std::size_t j = 0; j < variation->mNames.size(); ++j)
            GetVariationKey(static_cast<std::int32_t>(j), instrument, true);
    }
}

// Rechecks presets stored with variation key 1, for instruments that have variations. The paths
// are collected first, so no query is still running while FixPresetVariation updates the same
// table.
void PresetBrowserController::FixDefaultVariations()
{
    for (const auto& [instrument, variation] : InstrumentVariations()) {
        TextList paths;
        mModel.GetDatabase().execute(
            "SELECT file_path FROM Preset_Id WHERE instrument_key = ? AND instrument_variation_key_id = 1",
            {std::int64_t{instrument}}, &CollectTextList, &paths);
        for (const std::string& path : paths) {
            if (StopRequested())
                return;
            FixPresetVariation(path);
        }
    }
}

// Works out the variation from the preset's parameters and stores it in the row with this exact
// path. Returns false, with the row unchanged, if the file can't be read.
bool PresetBrowserController::FixPresetVariation(const std::string& filePath)
{
    PresetData preset;
    ++mState->mPresetFilesRead;
    if (!PresetData::ReadPresetFile(filePath, preset, false, true))
        return false;
    // Must precede the key lookup, which uses the variation index this call brings up to date.
    preset.UpdateVariationFromParameters();
    const std::int64_t key = GetVariationKey(preset.mId.mVariationIndex, preset.mId.mInstrumentId, false);
    mModel.GetDatabase().execute("UPDATE Preset_Id SET instrument_variation_key_id = ? WHERE file_path = ?",
                                 {key, filePath});
    // The mode is stored for this one instrument, with any non-zero mode written as 1.
    if (preset.mId.mInstrumentId == 7)
        mModel.GetDatabase().execute("UPDATE Preset_Id SET mode = ? WHERE file_path = ?",
                                     {std::int64_t{preset.mId.mMode != 0 ? 1 : 0}, filePath});
    return true;
}

// Reads again the presets whose type or subtype is still 0 and rewrites their rows. As in
// ProcessFoundFiles, all files are read and the filter values inserted before the rows are
// written.
void PresetBrowserController::RepairUntypedPresets()
{
    // The callback below fills this by position, so the order of the members matters: hidden flag,
    // path, key, identity.
    struct Row
    {
        bool mHide;
        std::string mPath;
        std::string mKey;
        PresetDataId mIdentity;
    };
    std::vector<Row> rows;
    mModel.GetDatabase().execute(
        "SELECT pi.key_id, pi.file_path, pi.hide_in_browser FROM Preset_Id pi WHERE (pi.type_v2=0 OR pi.subtype_v2=0)",
        [](void* target, int columns, char** texts, char**) {
            if (columns >= 3 && texts[0] != nullptr && texts[1] != nullptr && texts[2] != nullptr)
                static_cast<std::vector<Row>*>(target)->push_back(
                    {std::string(texts[2]) == "1", texts[1], texts[0], PresetDataId()});
            return 0;
        },
        &rows);
    if (rows.empty())
        return;
    ScanValues values;
    for (Row& row : rows) {
        // A stop counts just during the reads, before anything is written; once the writing has
        // begun it runs to the end.
        if (StopRequested())
            return;
        ++mState->mPresetFilesRead;
        if (PresetData::ReadPresetId(row.mPath, row.mIdentity))
            values.Add(row.mIdentity);
    }
    InsertScanValues(values, true);
    Database& database = mModel.GetDatabase();
    std::optional<Database::Transaction> transaction(std::in_place, database);
    unsigned written = 0;
    for (const Row& row : rows) {
        struct stat status{};
        // A file that vanished since the query gets time 0.
        const std::uint64_t time = ::stat(row.mPath.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_mtime) : 0;
        // The hidden flag read from the row is handed back, so that the repair doesn't make a
        // hidden preset show up.
        updatePresetFromFile(row.mIdentity, row.mKey, time, row.mHide);
        if (++written % kPresetsPerTransaction == 0) {
            transaction->Commit();
            transaction.reset();
            transaction.emplace(database);
        }
    }
    // Commits the last, partly filled group: of 40 rows, the 9 after the first 31.
    transaction->Commit();
}

} // namespace Kestova::JuceKestovaLib

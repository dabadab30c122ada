/*
 * Opens the SQLite file behind the preset browser, brings its tables to the expected layout, and
 * reads and writes the instrument and status rows kept there. The constructor drives the schema
 * work: it reads the stored version, creates or rebuilds tables, checks them against the schema
 * list, then adds the instruments. When a rebuild cannot be completed, the reason stays in
 * mPendingRepair, and while it is set instrument rows are not written. A later RebuildTables or
 * CheckPendingRepair clears it and writes the rows from the remembered names. The result list,
 * selection and highlight are plain in-memory state beside this.
 */
#include "jucekestovalib/src/PresetBrowser/PresetBrowserModel.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetDatabaseSchema.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"

#include <sqlite3.h>

#include <charconv>
#include <set>
#include <chrono>

namespace Kestova::JuceKestovaLib {

namespace {

// Passed to SetBusyTimeout only while a rebuild opens its transaction; afterwards the timeout goes
// to 1000.
constexpr std::uint32_t kRepairLockWaitMs = 200;

std::string SecondsSinceEpoch()
{
    using namespace std::chrono;
    return std::to_string(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

// Row callback for GetStatus: the target is a (value, timestamp) pair. A null value becomes empty
// text, but a null timestamp counts as damaged, and returning non-zero makes SQLite stop the
// statement with an error.
int CollectStatusRow(void* target, int columns, char** texts, char**)
{
    auto* row = static_cast<std::pair<std::string, std::uint64_t>*>(target);
    if (columns != 2)
        return 0;
    row->first = texts[0] != nullptr ? texts[0] : "";
    const std::string stamp = texts[1] != nullptr ? texts[1] : "";
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), value);
    // The whole text must be a number: "1700000000" passes, while "17x" parses as 17 but ends
    // before the last character and is rejected.
    if (error != std::errc() || end != stamp.data() + stamp.size() || stamp.empty())
        return 1; // a damaged timestamp fails the statement
    row->second = value;
    return 0;
}

} // namespace

// The order of steps matters: version first, then missing tables and the added column, then the
// full schema check, and the instrument rows last, because they need their table. With the current
// version 35, a file at 0 gets tables created, one at 34 is rebuilt, and one at 35 or above skips
// both.
PresetBrowserModel::PresetBrowserModel(const std::string& databasePath, const std::vector<std::string>& instrumentNames)
    : mDatabase(databasePath), mDatabasePath(databasePath)
{
    mResults.reserve(10000);
    std::string versionText;
    mDatabase.execute("PRAGMA user_version", versionText);
    // Stays 0 when the text is empty or not a number, so such a file is handled like a new one,
    // whose user_version SQLite reports as 0.
    int version = 0;
    std::from_chars(versionText.data(), versionText.data() + versionText.size(), version);
    if (version < kPresetDatabaseVersion) {
        // An older layout is discarded whole: its rows are indexed again from the preset files.
        if (version == 0) {
            mDatabase.SetBusyTimeout(1000);
            CreateTables();
        } else {
            RebuildTables("the layout of version " + std::to_string(version));
        }
    }
    if (!IsRepairPending()) {
        CreateTablesIfNeeded();
        AddStoreOwnershipColumn();
    }
    // A newer layout belongs to another program and is used as it is.
    if (mDatabase.IsLoaded() && version <= kPresetDatabaseVersion && !IsRepairPending()) {
        const std::string missing = FindMissingSchemaPart();
        // Rows that lost their table (or a column) cannot be trusted: the tables are made anew
        // and indexed again from the preset files, which hold every preset's data.
        if (!missing.empty())
            RebuildTables("no " + missing);
    }
    // A file that waits for its repair gets its instrument rows then (the keys are kept now).
    mInstrumentNames = instrumentNames;
    // mInstrumentNames is set only just before this, so a rebuild earlier in the constructor
    // cannot add these rows itself; this call does it.
    AddInstruments(instrumentNames, true);
}

// Drops and recreates everything inside one transaction. Any failed step leaves the block without
// a commit, which rolls the file back, and the reason is then stored as pending. A database that
// is not loaded returns false without becoming pending.
bool PresetBrowserModel::RebuildTables(const std::string& reason)
{
    if (!mDatabase.IsLoaded())
        return false;
    CLog::LogMessage("database", LOG_ERROR, "The preset database ", mDatabasePath, " has ", reason,
                     ": its tables are made anew from the preset files");
    {
        // A short wait for the write lock: another writer may hold it for long (its own indexing),
        // and the repair is tried again at the browser's next look at the file.
        mDatabase.SetBusyTimeout(kRepairLockWaitMs);
        Database::Transaction transaction(mDatabase);
        mDatabase.SetBusyTimeout(1000);
        if (transaction.IsOpen()) {
            // The names come from the file: each is quoted as an identifier, never spliced bare.
            std::vector<std::pair<std::string, std::string>> objects;
            // The underscore is escaped because LIKE treats it as a wildcard. SQLite's own tables,
            // such as sqlite_sequence, are left out since they cannot be dropped. The names are
            // collected before the first drop, as SQLite refuses to drop a table while a SELECT is
            // still running on the connection.
            mDatabase.execute("SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT "
                              "LIKE 'sqlite\\_%' ESCAPE '\\'",
                              &CollectTextPairs, &objects);
            bool dropped = true;
            for (const auto& [type, name] : objects) {
                std::string quoted = "\"";
                // Doubles embedded quotes, so a"b becomes "a""b".
                for (const char c : name)
                    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
                quoted += "\"";
                // After the first failed drop the remaining ones are skipped, and the recreation
                // below is not reached.
                dropped = dropped &&
                          mDatabase.execute(std::string(type == "view" ? "DROP VIEW " : "DROP TABLE ") + quoted) ==
                              SQLITE_OK;
            }
            if (dropped) {
                CreateTables(); // joins this transaction
                // CreateTables carries on after a statement that returns an error code, so the
                // result is checked for missing parts before it is committed.
                if (FindMissingSchemaPart().empty() && transaction.Commit() == SQLITE_OK) {
                    // Noted before the reason is cleared, and cleared before AddInstruments, which
                    // writes no rows while a repair is pending.
                    const bool wasPending = IsRepairPending();
                    mPendingRepair.clear();
                    if (wasPending)
                        AddInstruments(mInstrumentNames, false);
                    return true;
                }
            }
        }
    }
    // Logged on the first failed attempt only; later attempts find the reason already set.
    if (mPendingRepair.empty())
        CLog::LogMessage("database", LOG_ERROR, "The preset database ", mDatabasePath,
                         " is being written by another program: its repair is tried again later");
    mPendingRepair = reason;
    return false;
}

bool PresetBrowserModel::CheckPendingRepair()
{
    if (!IsRepairPending())
        return true;
    std::string versionText;
    if (mDatabase.execute("PRAGMA user_version", versionText) != SQLITE_OK)
        return false;
    int version = 0;
    std::from_chars(versionText.data(), versionText.data() + versionText.size(), version);
    // Both conditions are needed: the version number alone does not show that each table and
    // column is present.
    if (version >= kPresetDatabaseVersion && FindMissingSchemaPart().empty()) {
        CLog::LogMessage("database", LOG_NOTICE, "The preset database ", mDatabasePath, " is whole again");
        mPendingRepair.clear();
        // The tables were rebuilt elsewhere, so this object's own instrument rows still have to be
        // written.
        AddInstruments(mInstrumentNames, false);
        return true;
    }
    return false;
}

// Compares names only, not column types, and ignores extra columns. The text completes the
// constructor's "no ..." reason: a table T without column c gives "the column T.c".
std::string PresetBrowserModel::FindMissingSchemaPart()
{
    for (const TableSchema& table : PresetDatabaseSchema()) {
        std::set<std::string> columns;
        const int result =
            mDatabase.execute("SELECT name FROM pragma_table_info(?)", {table.mName}, &CollectTextSet, &columns);
        if (result != SQLITE_OK)
            return {}; // the check could not run (a lock): nothing is discarded on a guess
        if (columns.empty())
            return "the table " + table.mName;
        for (const auto& column : table.mColumns)
            if (columns.count(column.first) == 0)
                return "the column " + table.mName + "." + column.first;
    }
    return {};
}

void PresetBrowserModel::AddStoreOwnershipColumn()
{
    // Databases of this version made before the store's catalogue kept ownership lack the column;
    // the rest of their layout is the same, so the column is added in place.
    unsigned columns = 0;
    unsigned owned = 0;
    mDatabase.execute("SELECT COUNT(*) FROM pragma_table_info('Purchasable_Packs')", &CollectFirstUnsigned, &columns);
    mDatabase.execute("SELECT COUNT(*) FROM pragma_table_info('Purchasable_Packs') WHERE name = 'owned'",
                      &CollectFirstUnsigned, &owned);
    // A column count of 0 means the table itself is absent, which is left to the schema check. The
    // default is required: SQLite rejects adding a NOT NULL column without a non-null one, and
    // existing rows read as 0.
    if (columns > 0 && owned == 0)
        mDatabase.execute("ALTER TABLE `Purchasable_Packs` ADD COLUMN `owned` INTEGER NOT NULL DEFAULT 0");
}

void PresetBrowserModel::CreateTablesIfNeeded()
{
    unsigned count = 0;
    const int result = mDatabase.execute("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'",
                                         &CollectFirstUnsigned, &count);
    if (result != SQLITE_OK || count == 0)
        CreateTables();
}

void PresetBrowserModel::CreateTables()
{
    Database::Transaction transaction(mDatabase);
    try {
        for (const TableSchema& table : PresetDatabaseSchema()) {
            CLog::LogMessage("database", LOG_NOTICE, "Creating table ", table.mName, " : ");
            if (mDatabase.execute(MakeCreateStatement(table)) == SQLITE_OK)
                CLog::LogMessage("database", LOG_NOTICE, "-> success");
        }
        // The version is part of the same transaction as the tables, so a rollback takes back
        // both.
        mDatabase.execute("PRAGMA user_version = " + std::to_string(kPresetDatabaseVersion));
        transaction.Commit();
    } catch (...) {
        // The transaction rolls back as it goes; the caller sees the failure.
        CLog::LogMessage("database", LOG_NOTICE, "-> fail");
        throw;
    }
}

// With remember set, the key list is rebuilt from these names; without it, only the rows are
// written, as after a repair, when the keys are already held. An empty list with remember set
// still clears the keys.
void PresetBrowserModel::AddInstruments(const std::vector<std::string>& instrumentNames, bool remember)
{
    if (remember)
        mInstruments.clear();
    if (instrumentNames.empty())
        return;
    CLog::LogMessage("database", LOG_NOTICE, "Adding Instruments : ");
    bool allWritten = true;
    for (const std::string& name : instrumentNames) {
        // The full name is tried first and the plain name second; 0 means not found, and such a
        // name is logged and skipped.
        std::int32_t index = GetInstrumentIndexFromFullName(name);
        if (index == 0)
            index = GetInstrumentIndexFromName(name);
        if (index == 0) {
            CLog::LogMessage("database", LOG_NOTICE, "No valid instrument id found for instrument: ", name);
            continue;
        }
        if (name.empty())
            KESTOVA_THROW("ERROR: Instrument name is not defined");
        const std::int32_t major = GetInstrumentMajorVersion(static_cast<unsigned>(index));
        if (major == 0)
            KESTOVA_THROW("ERROR: Instrument major version will never be 0");
        // The key is kept although the row has to wait, so GetInstruments is complete even while
        // the file needs repair.
        if (IsRepairPending()) {
            if (remember)
                mInstruments.push_back(std::to_string(index));
            allWritten = false;
            continue;
        }
        const int result = mDatabase.execute(
            "INSERT OR REPLACE INTO Instruments (key_id, name, version, category_id) VALUES (?, ?, ?, ?)",
            {std::int64_t{index}, name, std::to_string(major),
             std::int64_t{GetInstrumentCategory(static_cast<unsigned>(index))}});
        allWritten = allWritten && result == SQLITE_OK;
        if (remember)
            mInstruments.push_back(std::to_string(index));
    }
    if (allWritten)
        CLog::LogMessage("database", LOG_NOTICE, "-> success");
}

std::pair<std::string, std::string> PresetBrowserModel::GetResultAt(std::int32_t row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= mResults.size())
        return {};
    mHighlightedRow = row;
    const PresetResultRow& result = mResults[static_cast<std::size_t>(row)];
    return {GetInstrumentName(static_cast<unsigned>(result.mIdentity.mInstrumentId)), result.mIdentity.mName};
}

void PresetBrowserModel::SetCurrentPreset(const PresetDataId& identity, const std::string& filePath, std::int32_t row)
{
    // An instrument id of 0 or an empty path leaves the current preset, selection and highlight as
    // they were.
    if (identity.mInstrumentId == 0 || filePath.empty())
        return;
    mCurrentPreset = identity;
    mCurrentPresetPath = filePath;
    mSelectedRow = row;
    mHighlightedRow = -1;
}

// A DatabaseError is turned into its code, so callers have a single result to check.
int PresetBrowserModel::SetStatus(const std::string& name, const std::string& value)
{
    try {
        return mDatabase.execute("INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES (?, ?, ?)",
                                 {name, value, SecondsSinceEpoch()});
    } catch (const DatabaseError& error) {
        return error.GetCode();
    }
}

int PresetBrowserModel::GetStatus(const std::string& name, std::string& value, std::uint64_t& timestamp)
{
    // These defaults are what the caller receives for a name without a row; both outputs are
    // overwritten whatever the result.
    std::pair<std::string, std::uint64_t> row{"", 0};
    const int result = mDatabase.execute("SELECT value,timestamp FROM Status WHERE name = ?", {name},
                                         &CollectStatusRow, &row);
    value = row.first;
    timestamp = row.second;
    return result;
}

int PresetBrowserModel::ExchangeDbUpdateFlag(std::string& value, std::uint64_t& timestamp)
{
    // Placed outside the transaction, because SQLite does not checkpoint on a connection that has
    // a write transaction open.
    mDatabase.Checkpoint(Database::CheckpointMode::Full);
    Database::Transaction transaction(mDatabase);
    std::string old;
    std::uint64_t stamp = 0;
    const int read = GetStatus("DBUpdate", old, stamp);
    // On a failed read the caller's value is untouched, the timestamp becomes 0 and the flag is
    // not written.
    if (read != SQLITE_OK) {
        transaction.Commit();
        timestamp = 0;
        return read;
    }
    const int written = SetStatus("DBUpdate", value);
    // Overwritten only after SetStatus has used the new text. The timestamp handed back belongs to
    // the old value, not to the write just made.
    value = old;
    timestamp = stamp;
    transaction.Commit();
    mDatabase.Checkpoint(Database::CheckpointMode::Full);
    return written;
}

} // namespace Kestova::JuceKestovaLib

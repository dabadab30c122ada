#pragma once

// The data half of the preset browser: the database connection, the schema and its version, the
// instrument rows and the status rows through which instances sharing the file coordinate.
// No JUCE: usable headless and from the indexing thread's own model.

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/Database.h"

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

inline constexpr int kPresetDatabaseVersion = 35;
inline constexpr char kPresetDatabaseFileName[] = "db.db3";

// The tables of the preset database in creation order.
const std::vector<std::string>& PresetDatabaseTables();

// One row of the browser's result list.
struct PresetResultRow
{
    PresetDataId mIdentity;
    std::int32_t mKey = 0;
    std::string mFilePath;
    bool mFeatured = false;
    bool mHostFactory = false;
};

class PresetBrowserModel
{
public:
    // Opens the file (DatabaseError when impossible), brings the schema to the current version
    // (an older file's tables are discarded and made anew, a newer one is used as it is) and writes
    // the instrument rows. CException for an instrument row without a name or major version.
    // A file whose tables need rebuilding while another connection (another instance or program)
    // holds its write lock is left as it is and the repair is kept pending (IsRepairPending).
    PresetBrowserModel(const std::string& databasePath, const std::vector<std::string>& instrumentNames);

    void CreateTablesIfNeeded();
    void CreateTables();
    void AddStoreOwnershipColumn();
    // The first table or column of the schema the file lacks ("the table Tags"), empty when the
    // file has them all or the check could not run.
    std::string FindMissingSchemaPart();
    void AddInstruments(const std::vector<std::string>& instrumentNames, bool remember);
    // Every table, index and view of the file dropped and the schema created again, in one write
    // transaction, in place: other connections to the file stay valid (the file, its write-ahead
    // log and its index are never deleted under them). False, with the file unchanged and the
    // repair left pending, when the write lock could not be taken (another writer holds it).
    bool RebuildTables(const std::string& reason);
    // A repair that waits for another writer to let go of the file.
    bool IsRepairPending() const { return !mPendingRepair.empty(); }
    // Looks at the file again (reads only, never waits for a lock): true when it needs no repair
    // any more (another connection rebuilt it), which clears the pending repair.
    bool CheckPendingRepair();
    void SetCurrentPreset(const PresetDataId& identity, const std::string& filePath, std::int32_t row);

    int SetStatus(const std::string& name, const std::string& value);
    int GetStatus(const std::string& name, std::string& value, std::uint64_t& timestamp);
    // Writes `value` into "DBUpdate" and hands back the value it replaced, in one transaction.
    int ExchangeDbUpdateFlag(std::string& value, std::uint64_t& timestamp);

    Database& GetDatabase() { return mDatabase; }
    const std::string& GetDatabasePath() const { return mDatabasePath; }
    // The browser's instruments as decimal keys of `Instruments`.
    const std::vector<std::string>& GetInstruments() const { return mInstruments; }

    // The highlight pointed into the old rows.
    void ClearResults()
    {
        mResults.clear();
        mHighlightedRow = -1;
    }
    // (instrument display name, preset name) of row `row`, which becomes the highlighted row;
    // two empty texts, and nothing changed, for a row outside the list.
    std::pair<std::string, std::string> GetResultAt(std::int32_t row);

    PresetDataId mCurrentPreset;
    std::vector<PresetResultRow> mResults;
    std::mt19937 mRandom{std::random_device{}()}; // shuffles the result rows
    std::int32_t mSelectedRow = -1;
    std::int32_t mHighlightedRow = -1;
    std::string mCurrentPresetPath;

private:
    Database mDatabase;
    std::string mDatabasePath;
    std::vector<std::string> mInstruments;
    std::vector<std::string> mInstrumentNames;
    std::string mPendingRepair; // why the file needs rebuilding, empty when it does not
};

} // namespace Kestova::JuceKestovaLib

#pragma once

// The one gateway to SQLite (Debian's libsqlite3). A `Database` owns one connection on one file.
// Fixed statements (schema, PRAGMAs, BEGIN/COMMIT) may be run as plain text; every statement that
// carries a value from outside (names, paths, comments, texts read from files or other programs)
// is run with its values bound to "?" parameters. Table and column names only ever come from the
// fixed schema list (IsKnownColumn).
//
// Threads: a connection may be used from one thread at a time; the indexing pass opens its own.
// Several connections (threads, plug-in instances, processes) share a file through the WAL
// journal, the busy time-out and a bounded retry of busy statements.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

namespace Kestova::JuceKestovaLib {

// Answered by every statement of a connection that could not be opened.
inline constexpr int kDatabaseNotLoaded = 57005;

class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(const std::string& message, std::int32_t code) : std::runtime_error(message), mCode(code) {}
    std::int32_t GetCode() const { return mCode; }

private:
    std::int32_t mCode;
};

// A value bound to one "?" of a statement.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;
using SqlValues = std::vector<SqlValue>;

// Called once per result row with (target, column count, column texts (null for NULL), column
// names); answers 0 to go on, non-zero to stop the statement (which then fails with SQLITE_ABORT).
using RowCollector = int (*)(void* target, int columns, char** texts, char** names);

class Database
{
public:
    enum class CheckpointMode { Passive = 0, Full = 1 };

    // Opens (or creates) the file, checks its integrity and re-creates a damaged file. Throws
    // DatabaseError when the file can neither be opened nor created. Without the SQLite library
    // (a machine that lacks it) nothing is thrown: the object stays unloaded, every statement
    // answers kDatabaseNotLoaded and IsLibraryLoaded() says why.
    explicit Database(std::string path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void openDatabase(const std::string& path, std::uint32_t busyTimeoutMs);
    // Closes the connection, deletes the file with its journal side files and opens it anew.
    bool ReCreateDatabase();

    // Fixed SQL text, possibly several statements separated by ";". Never pass outside text here.
    int execute(const std::string& query, RowCollector collector = nullptr, void* userData = nullptr);
    int execute(const std::string& query, std::string& firstText);
    // One statement whose "?" parameters receive `values` in order.
    int execute(const std::string& query, const SqlValues& values, RowCollector collector = nullptr,
                void* userData = nullptr);
    int execute(const std::string& query, const SqlValues& values, std::string& firstText);

    // UPDATE of the rows matching `keys` when there is one, else INSERT OR REPLACE of keys and
    // values together. Table and column names must be schema names (IsKnownColumn); anything
    // else is refused with SQLITE_MISUSE and an error line.
    int InsertOrUpdate(const std::string& table, const std::vector<std::pair<std::string, SqlValue>>& keys,
                       const std::vector<std::pair<std::string, SqlValue>>& values);

    void SetBusyTimeout(std::uint32_t milliseconds);
    void Checkpoint(CheckpointMode mode);
    bool IsLoaded() const { return mHandle != nullptr; }
    // False when the SQLite library could not be loaded at all (the plug-in module loads it on first use).
    bool IsLibraryLoaded() const { return mLibraryLoaded; }
    const std::string& GetPath() const { return mPath; }

    // BEGIN IMMEDIATE at construction (the write lock is taken up front, so two connections never
    // deadlock upgrading read locks), COMMIT on Commit(), ROLLBACK when left uncommitted.
    class Transaction
    {
    public:
        explicit Transaction(Database& database);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        int Commit();
        bool IsOpen() const { return mOpen; }

    private:
        Database& mDatabase;
        bool mOpen = false;
        bool mCommitted = false;
    };

private:
    int Run(const std::string& query, const SqlValues* values, RowCollector collector, void* userData);
    void Close();

    std::string mPath;
    sqlite3* mHandle = nullptr;
    bool mLibraryLoaded = true;
    std::uint32_t mBusyTimeoutMs = 1000;
};

// "'" doubled: for fixed SQL texts that are built from this system's own literals only.
std::string EscapeSqlQuotes(const std::string& text);

// True when `table` is a table of the preset database and `column` (when not empty) one of its
// columns. Names are compared exactly.
bool IsKnownColumn(const std::string& table, const std::string& column);

// "?, ?, ?" for n parameters.
std::string SqlPlaceholders(std::size_t count);

} // namespace Kestova::JuceKestovaLib

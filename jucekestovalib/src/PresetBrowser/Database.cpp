#include "jucekestovalib/src/PresetBrowser/Database.h"

#include "basictools/log/Log.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr int kBusyRetries = 3;
constexpr auto kBusyRetryWait = std::chrono::milliseconds(50);

bool OnlySpaceLeft(const char* text)
{
    for (; text != nullptr && *text != '\0'; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != ';')
            return false;
    return true;
}

int Bind(sqlite3_stmt* statement, const SqlValues& values)
{
    const int expected = sqlite3_bind_parameter_count(statement);
    if (expected != static_cast<int>(values.size()))
        return SQLITE_RANGE;
    for (int i = 0; i < expected; ++i) {
        const SqlValue& value = values[static_cast<std::size_t>(i)];
        int result = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&value))
            result = sqlite3_bind_int64(statement, i + 1, *number);
        else if (const auto* text = std::get_if<std::string>(&value))
            result = sqlite3_bind_text(statement, i + 1, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else
            result = sqlite3_bind_null(statement, i + 1);
        if (result != SQLITE_OK)
            return result;
    }
    return SQLITE_OK;
}

int CollectFirstTextInto(void* target, int columns, char** texts, char**)
{
    if (columns >= 1)
        *static_cast<std::string*>(target) = texts[0] != nullptr ? texts[0] : "";
    return 0;
}

} // namespace

Database::Database(std::string path) : mPath(std::move(path))
{
    if (sqlite3_libversion_number() == 0) {
        mLibraryLoaded = false;
        CLog::LogMessage("database", LOG_ERROR, "Failed to find sqlite dynamic library libsqlite3.so.0 ; the database ",
                         mPath, " is not opened");
        return;
    }
    openDatabase(mPath, mBusyTimeoutMs);
    std::string check;
    // A file that is not a database at all fails the pragma itself. A check that could not run
    // (another program holds a lock) is no reason to delete a file that may be sound.
    const int result = execute("PRAGMA integrity_check", check) & 0xFF;
    if ((result == SQLITE_OK && check != "ok") || result == SQLITE_NOTADB || result == SQLITE_CORRUPT) {
        CLog::LogMessage("database", LOG_ERROR, "database ", mPath, " failed its integrity check (", check,
                         "); it is made anew");
        ReCreateDatabase();
    }
}

Database::~Database()
{
    Close();
}

void Database::Close()
{
    if (mHandle != nullptr)
        sqlite3_close_v2(mHandle);
    mHandle = nullptr;
}

void Database::openDatabase(const std::string& path, std::uint32_t busyTimeoutMs)
{
    CLog::LogMessage("database", LOG_NOTICE, "openDatabase");
    Close();
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK) {
        const std::string message = "Failed to open/create database : " + path + " : " +
                                    (handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(result));
        if (handle != nullptr)
            sqlite3_close_v2(handle);
        CLog::LogMessage("database", LOG_ERROR, message);
        throw DatabaseError(message, result);
    }
    mHandle = handle;
    SetBusyTimeout(busyTimeoutMs);
    std::string mode;
    if (execute("PRAGMA journal_mode", mode) == SQLITE_OK && mode != "wal" && mode != "WAL")
        execute("PRAGMA journal_mode=WAL");
    execute("PRAGMA cache_size=-10000");
    // With the write-ahead log this keeps the file consistent on a crash and syncs at checkpoints
    // only, not at every commit.
    execute("PRAGMA synchronous=NORMAL");
}

bool Database::ReCreateDatabase()
{
    if (mHandle == nullptr)
        return false;
    CLog::LogMessage("database", LOG_NOTICE, "ReCreateDatabase");
    Close();
    bool removed = true;
    // The journal side files go too: a stale write-ahead log must not be replayed into the new file.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code error;
        std::filesystem::remove(mPath + suffix, error);
        if (error) {
            CLog::LogMessage("database", LOG_ERROR, "ReCreateDatabase: ", error.message());
            removed = false;
        }
    }
    openDatabase(mPath, mBusyTimeoutMs);
    return removed;
}

int Database::execute(const std::string& query, RowCollector collector, void* userData)
{
    return Run(query, nullptr, collector, userData);
}

int Database::execute(const std::string& query, std::string& firstText)
{
    return Run(query, nullptr, &CollectFirstTextInto, &firstText);
}

int Database::execute(const std::string& query, const SqlValues& values, RowCollector collector, void* userData)
{
    return Run(query, &values, collector, userData);
}

int Database::execute(const std::string& query, const SqlValues& values, std::string& firstText)
{
    return Run(query, &values, &CollectFirstTextInto, &firstText);
}

int Database::Run(const std::string& query, const SqlValues* values, RowCollector collector, void* userData)
{
    if (mHandle == nullptr)
        return kDatabaseNotLoaded;
    if (CLog::GetInstance()->IsEnabled("database", LOG_DEBUG))
        CLog::LogMessage("database", LOG_DEBUG, "[execute] ", query);

    std::string errorText;
    int result = SQLITE_OK;
    const char* cursor = query.c_str();
    while (result == SQLITE_OK && !OnlySpaceLeft(cursor)) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        result = sqlite3_prepare_v2(mHandle, cursor, -1, &statement, &tail);
        for (int retry = 0; result == SQLITE_BUSY && retry < kBusyRetries; ++retry) {
            std::this_thread::sleep_for(kBusyRetryWait);
            result = sqlite3_prepare_v2(mHandle, cursor, -1, &statement, &tail);
        }
        if (result != SQLITE_OK) {
            errorText = sqlite3_errmsg(mHandle);
            break;
        }
        if (statement == nullptr) { // a comment or blank
            cursor = tail;
            continue;
        }
        if (values != nullptr) {
            // Bound values belong to one statement only.
            result = OnlySpaceLeft(tail) ? Bind(statement, *values) : SQLITE_MISUSE;
            if (result != SQLITE_OK) {
                errorText = "the statement's parameters do not match its values";
                sqlite3_finalize(statement);
                break;
            }
        }
        bool rowsDelivered = false;
        int retries = 0;
        std::vector<char*> texts;
        std::vector<char*> names;
        for (;;) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_ROW) {
                rowsDelivered = true;
                if (collector == nullptr)
                    continue;
                const int columns = sqlite3_column_count(statement);
                texts.assign(static_cast<std::size_t>(columns), nullptr);
                names.assign(static_cast<std::size_t>(columns), nullptr);
                for (int c = 0; c < columns; ++c) {
                    texts[static_cast<std::size_t>(c)] =
                        const_cast<char*>(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
                    names[static_cast<std::size_t>(c)] = const_cast<char*>(sqlite3_column_name(statement, c));
                }
                int stop = 1;
                try {
                    stop = collector(userData, columns, texts.data(), names.data());
                } catch (...) {
                    // An exception must not cross the library.
                    CLog::LogMessage("database", LOG_NOTICE, "[execute] PREVIOUS CMD THROW");
                    stop = 1;
                }
                if (stop != 0) {
                    result = SQLITE_ABORT;
                    errorText = "the row collector stopped the statement";
                    break;
                }
                continue;
            }
            if (step == SQLITE_DONE) {
                result = SQLITE_OK;
                break;
            }
            // A busy statement is tried again from its start, unless rows already went out.
            if ((step & 0xFF) == SQLITE_BUSY && !rowsDelivered && retries < kBusyRetries) {
                ++retries;
                sqlite3_reset(statement);
                std::this_thread::sleep_for(kBusyRetryWait);
                continue;
            }
            result = step;
            errorText = sqlite3_errmsg(mHandle);
            break;
        }
        sqlite3_finalize(statement);
        cursor = tail;
    }
    if (result == SQLITE_OK)
        return SQLITE_OK;
    if (errorText.empty())
        errorText = "Unknown sqlite error";
    CLog::LogMessage("database", LOG_ERROR, "[execute] query failed with error code ", result, " (", errorText,
                     "): ", query);
    return result;
}

int Database::InsertOrUpdate(const std::string& table, const std::vector<std::pair<std::string, SqlValue>>& keys,
                             const std::vector<std::pair<std::string, SqlValue>>& values)
{
    if (keys.empty() || values.empty() || !IsKnownColumn(table, {})) {
        CLog::LogMessage("database", LOG_ERROR, "InsertOrUpdate refused for table ", table);
        return SQLITE_MISUSE;
    }
    for (const auto& pairs : {&keys, &values})
        for (const auto& [column, value] : *pairs)
            if (!IsKnownColumn(table, column)) {
                CLog::LogMessage("database", LOG_ERROR, "InsertOrUpdate refused for column ", table, ".", column);
                return SQLITE_MISUSE;
            }
    std::string condition;
    SqlValues keyValues;
    for (const auto& [column, value] : keys) {
        condition += (condition.empty() ? "" : " AND ") + column + "=?";
        keyValues.push_back(value);
    }
    std::string count;
    execute("SELECT COUNT(*) FROM `" + table + "` WHERE " + condition, keyValues, count);
    SqlValues bound;
    if (!count.empty() && count != "0") {
        std::string assignments;
        for (const auto& [column, value] : values) {
            assignments += (assignments.empty() ? "" : ", ") + column + "=?";
            bound.push_back(value);
        }
        bound.insert(bound.end(), keyValues.begin(), keyValues.end());
        return execute("UPDATE `" + table + "` SET " + assignments + " WHERE " + condition, bound);
    }
    std::string columns;
    for (const auto* pairs : {&keys, &values})
        for (const auto& [column, value] : *pairs) {
            columns += (columns.empty() ? "" : ", ") + column;
            bound.push_back(value);
        }
    return execute("INSERT OR REPLACE INTO `" + table + "` (" + columns + ") VALUES (" + SqlPlaceholders(bound.size()) +
                       ")",
                   bound);
}

void Database::SetBusyTimeout(std::uint32_t milliseconds)
{
    mBusyTimeoutMs = milliseconds;
    if (mHandle != nullptr)
        sqlite3_busy_timeout(mHandle, static_cast<int>(milliseconds));
}

void Database::Checkpoint(CheckpointMode mode)
{
    if (mHandle == nullptr)
        return;
    sqlite3_wal_checkpoint_v2(mHandle, nullptr,
                              mode == CheckpointMode::Full ? SQLITE_CHECKPOINT_FULL : SQLITE_CHECKPOINT_PASSIVE, nullptr,
                              nullptr);
}

Database::Transaction::Transaction(Database& database) : mDatabase(database)
{
    // Inside an open transaction of the same connection this one joins it.
    if (mDatabase.mHandle != nullptr && sqlite3_get_autocommit(mDatabase.mHandle) == 0)
        return;
    mOpen = mDatabase.execute("BEGIN IMMEDIATE") == SQLITE_OK;
}

Database::Transaction::~Transaction()
{
    if (mOpen && !mCommitted)
        mDatabase.execute("ROLLBACK");
}

int Database::Transaction::Commit()
{
    if (!mOpen || mCommitted)
        return SQLITE_OK;
    const int result = mDatabase.execute("COMMIT");
    mCommitted = result == SQLITE_OK;
    if (!mCommitted)
        mDatabase.execute("ROLLBACK");
    mCommitted = true; // nothing is left to roll back either way
    return result;
}

std::string EscapeSqlQuotes(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        escaped += c;
        if (c == '\'')
            escaped += '\'';
    }
    return escaped;
}

std::string SqlPlaceholders(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ", ?";
    return text;
}

} // namespace Kestova::JuceKestovaLib

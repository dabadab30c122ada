// SQLite opened with the preset database, not with the module: most loads of the plug-in never
// browse a preset. Each function answers as SQLite does for a failed call when the library is
// missing; only an open can hand out the handles the others need, so a failed open is the one
// answer callers see.
#include "platform/lazy/LazyCall.h"

#include <sqlite3.h>

namespace {
// The functions the stand-ins below forward to, all looked up when the library opens.
struct SqliteTable
{
    static constexpr char kSoname[] = "libsqlite3.so.0";
    static constexpr const char* kNames[] = {
        "sqlite3_libversion_number", "sqlite3_open_v2", "sqlite3_close_v2", "sqlite3_errmsg", "sqlite3_errstr", "sqlite3_busy_timeout",
        "sqlite3_get_autocommit", "sqlite3_wal_checkpoint_v2", "sqlite3_prepare_v2",
        "sqlite3_bind_parameter_count", "sqlite3_bind_int64", "sqlite3_bind_null", "sqlite3_bind_text",
        "sqlite3_step", "sqlite3_column_count", "sqlite3_column_name", "sqlite3_column_text", "sqlite3_reset",
        "sqlite3_finalize"};
};
constexpr const char* kMissing = "the SQLite library could not be loaded";
} // namespace

extern "C" {

// 0 when the library is missing: no SQLite release has that number, so a caller can tell a machine
// without the library from a file that cannot be opened.
int sqlite3_libversion_number(void)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_libversion_number);
    return real != nullptr ? real() : 0;
}

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_open_v2);
    if (real != nullptr)
        return real(filename, db, flags, vfs);
    if (db != nullptr)
        *db = nullptr;
    return SQLITE_CANTOPEN;
}

int sqlite3_close_v2(sqlite3* db)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_close_v2);
    return real != nullptr ? real(db) : SQLITE_OK;
}

const char* sqlite3_errmsg(sqlite3* db)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_errmsg);
    return real != nullptr ? real(db) : kMissing;
}

const char* sqlite3_errstr(int code)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_errstr);
    return real != nullptr ? real(code) : kMissing;
}

int sqlite3_busy_timeout(sqlite3* db, int milliseconds)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_busy_timeout);
    return real != nullptr ? real(db, milliseconds) : SQLITE_MISUSE;
}

int sqlite3_get_autocommit(sqlite3* db)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_get_autocommit);
    return real != nullptr ? real(db) : 1;
}

int sqlite3_wal_checkpoint_v2(sqlite3* db, const char* schema, int mode, int* logFrames, int* checkpointed)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_wal_checkpoint_v2);
    return real != nullptr ? real(db, schema, mode, logFrames, checkpointed) : SQLITE_MISUSE;
}

int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_prepare_v2);
    if (real != nullptr)
        return real(db, sql, bytes, statement, tail);
    if (statement != nullptr)
        *statement = nullptr;
    return SQLITE_MISUSE;
}

int sqlite3_bind_parameter_count(sqlite3_stmt* statement)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_bind_parameter_count);
    return real != nullptr ? real(statement) : 0;
}

int sqlite3_bind_int64(sqlite3_stmt* statement, int index, sqlite3_int64 value)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_bind_int64);
    return real != nullptr ? real(statement, index, value) : SQLITE_MISUSE;
}

int sqlite3_bind_null(sqlite3_stmt* statement, int index)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_bind_null);
    return real != nullptr ? real(statement, index) : SQLITE_MISUSE;
}

int sqlite3_bind_text(sqlite3_stmt* statement, int index, const char* text, int bytes, void (*release)(void*))
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_bind_text);
    return real != nullptr ? real(statement, index, text, bytes, release) : SQLITE_MISUSE;
}

int sqlite3_step(sqlite3_stmt* statement)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_step);
    return real != nullptr ? real(statement) : SQLITE_MISUSE;
}

int sqlite3_column_count(sqlite3_stmt* statement)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_column_count);
    return real != nullptr ? real(statement) : 0;
}

const char* sqlite3_column_name(sqlite3_stmt* statement, int column)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_column_name);
    return real != nullptr ? real(statement, column) : nullptr;
}

const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_column_text);
    return real != nullptr ? real(statement, column) : nullptr;
}

int sqlite3_reset(sqlite3_stmt* statement)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_reset);
    return real != nullptr ? real(statement) : SQLITE_MISUSE;
}

int sqlite3_finalize(sqlite3_stmt* statement)
{
    ZEPH_LAZY_REAL(SqliteTable, sqlite3_finalize);
    return real != nullptr ? real(statement) : SQLITE_OK;
}

} // extern "C"

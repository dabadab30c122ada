#pragma once

// Reading a database file in tests: through the sqlite3 command-line tool (what another program
// sees) and through a plain connection of the library.

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace DatabaseTest {

// The output of `sqlite3 <file> <sql>` (statements are fixed test texts).
inline std::string Sqlite3Cli(const std::filesystem::path& file, const std::string& sql)
{
    const std::string command = "sqlite3 '" + file.string() + "' \"" + sql + "\" 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        output += buffer;
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// The first column of the first row of a query, bound to one text value when given.
inline std::string Query(const std::filesystem::path& file, const std::string& sql, const std::string* bound = nullptr)
{
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            if (bound != nullptr)
                sqlite3_bind_text(statement, 1, bound->data(), static_cast<int>(bound->size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
                result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        } else {
            result = std::string("error: ") + sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

inline std::size_t Count(const std::filesystem::path& file, const std::string& table)
{
    return static_cast<std::size_t>(std::stoull("0" + Query(file, "SELECT COUNT(*) FROM " + table)));
}

} // namespace DatabaseTest

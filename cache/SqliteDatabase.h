#pragma once
// A thin owner of an SQLite connection and its prepared statements. Every failure throws
// SqliteFailure with SQLite's result code, so that a caller handles all of them in one place.

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>

namespace tallowmere {

struct SqliteFailure {
    int code = SQLITE_ERROR;
    // Damage to the file itself, as opposed to a lock, a full disk or missing rights.
    bool IsDamage() const;
};

class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, const std::string& sql);
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Parameters count from 1; the statement is reset and its parameters cleared before the first.
    SqliteStatement& Bind(int index, int64_t value);
    SqliteStatement& Bind(int index, std::span<const unsigned char> blob);  // empty: NULL
    // True while there is a row to read; false when done.
    bool Step();
    // Runs the statement to its end; the number of rows it changed.
    int Run();
    void Reset();

    int64_t Int(int column) const;
    std::span<const unsigned char> Blob(int column) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    bool isFresh_ = true;
};

class SqliteDatabase {
public:
    // Opens (creating when missing) the file read-write.
    explicit SqliteDatabase(const std::string& path);
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    void Execute(const std::string& sql);
    SqliteStatement Prepare(const std::string& sql) { return SqliteStatement(db_, sql); }
    // The first column of the first row of a query that returns one number.
    int64_t Number(const std::string& sql);
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A transaction rolled back unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db);  // BEGIN IMMEDIATE: waits for other writers first
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    ~SqliteTransaction();
    void Commit();

private:
    SqliteDatabase& db_;
    bool isOpen_ = true;
};

}  // namespace tallowmere

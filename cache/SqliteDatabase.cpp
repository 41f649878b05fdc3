/*
 * Wraps the SQLite C calls so that every failure code becomes a thrown SqliteFailure. A statement
 * remembers whether it is freshly reset, so binding parameter 1 begins a new use. A transaction
 * begins when it is made and rolls back when it is destroyed unless Commit succeeded.
 */
#include "cache/SqliteDatabase.h"

#include <utility>

namespace tallowmere {

namespace {

void Check(int code)
{
    if (code != SQLITE_OK) throw SqliteFailure{code};
}

}  // namespace

bool SqliteFailure::IsDamage() const
{
    // Extended result codes are turned on for the connection, so the low eight bits give the
    // primary code; a busy or locked code is not damage.
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT ||
           primary == SQLITE_SCHEMA || primary == SQLITE_MISMATCH || primary == SQLITE_ERROR;
}

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : db_(db)
{
    Check(sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr));
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)), isFresh_(other.isFresh_)
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        // Finalizing a null statement is a no-op, which covers one that was moved from.
        sqlite3_finalize(statement_);
        db_ = other.db_;
        statement_ = std::exchange(other.statement_, nullptr);
        isFresh_ = other.isFresh_;
    }
    return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::Bind(int index, int64_t value)
{
    if (index == 1) Reset();
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::span<const unsigned char> blob)
{
    if (index == 1) Reset();
    // An empty span binds NULL. SQLITE_TRANSIENT makes SQLite copy the bytes, so the span need not
    // outlive the call.
    Check(blob.empty() ? sqlite3_bind_null(statement_, index)
                       : sqlite3_bind_blob(statement_, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT));
    return *this;
}

bool SqliteStatement::Step()
{
    isFresh_ = false;
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // Any other code throws and leaves the statement unreset; the next Bind of parameter 1 resets
    // it.
    throw SqliteFailure{code};
}

int SqliteStatement::Run()
{
    while (Step()) {
    }
    // Read before Reset; it counts the rows of the connection's latest completed change.
    const int changes = sqlite3_changes(db_);
    Reset();
    return changes;
}

void SqliteStatement::Reset()
{
    if (isFresh_) return;
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    isFresh_ = true;
}

int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

std::span<const unsigned char> SqliteStatement::Blob(int column) const
{
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(statement_, column));
    return {data, data ? static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)) : 0};
}

SqliteDatabase::SqliteDatabase(const std::string& path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        // A failed open can still hand back a handle, which must be closed before throwing.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteFailure{code};
    }
    sqlite3_extended_result_codes(db_, 1);
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close_v2(db_); }

void SqliteDatabase::Execute(const std::string& sql) { Check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr)); }

int64_t SqliteDatabase::Number(const std::string& sql)
{
    SqliteStatement query = Prepare(sql);
    // No row gives 0, the same as a row holding 0.
    return query.Step() ? query.Int(0) : 0;
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db) { db_.Execute("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction()
{
    // A destructor cannot throw, so the result is ignored. This also runs when COMMIT threw, since
    // isOpen_ then stays true.
    if (isOpen_) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit()
{
    db_.Execute("COMMIT");
    isOpen_ = false;
}

}  // namespace tallowmere

// Thin RAII over SQLite prepared statements: one Statement per SQL text, kept for the life of the
// connection, and a Query that binds, steps and always resets it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform::registry {

class Statement {
  public:
    Statement() = default;
    // Prepares `sql` on `db`; check ok() afterwards (the connection's errmsg says why not).
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// One execution of a cached statement. Binds are 1-based as in SQLite. Text names are stored as
// blobs of UTF-16 code units so that every name survives unchanged, even unpaired surrogates.
class Query {
  public:
    explicit Query(const Statement& statement) : stmt_(statement.get()) {}
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(int index, std::int64_t value);
    Query& Bind(int index, std::span<const BYTE> blob);
    Query& Bind(int index, std::u16string_view text);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();

    std::int64_t Int(int column) const;
    std::span<const BYTE> Blob(int column) const;
    std::u16string Text(int column) const;

  private:
    sqlite3_stmt* stmt_;
};

// Runs SQL that returns no rows we need (pragmas, transaction control, schema). SQLite's code.
int Exec(sqlite3* db, const char* sql);

// The platform error for a failed SQLite call.
LONG ErrorFromSqlite(int code);

}  // namespace platform::registry

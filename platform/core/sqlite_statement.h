// Thin RAII over SQLite prepared statements, for every database of the platform (the registry's
// hive and the services' stores): a Statement owns one prepared SQL text, and a Query is one run
// of it that binds, steps, reads and always resets it. Errors are SQLite's result codes.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform::sqlite {

class Statement {
  public:
    // A statement run once, or kept for the life of the connection and run many times.
    enum class Use { Once, Kept };

    Statement() = default;
    // Prepares `sql` on `db`; check ok() afterwards (the connection's errmsg says why not).
    Statement(sqlite3* db, const char* sql, Use use = Use::Once);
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

// One run of a statement. Binds are 1-based, columns 0-based, as in SQLite; bound values are
// copied. Text is stored as a blob of UTF-16 code units so that every text survives unchanged,
// even unpaired surrogates; an empty text or blob is an empty blob, never NULL.
class Query {
  public:
    explicit Query(const Statement& statement) : stmt_(statement.get()) {}
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(int index, std::int64_t value);
    Query& Bind(int index, std::span<const BYTE> blob);
    Query& Bind(int index, std::u16string_view text);
    Query& BindNull(int index);
    // Plain ASCII words (states, kinds) are kept as SQL text, readable with any SQLite tool.
    Query& BindWord(int index, std::string_view word);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();

    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    // Valid until the next step.
    std::span<const BYTE> Blob(int column) const;
    std::u16string Text(int column) const;
    std::string Word(int column) const;

  private:
    sqlite3_stmt* stmt_;
};

// Runs SQL that returns no rows we need (pragmas, transaction control, schema). SQLite's code.
int Exec(sqlite3* db, const char* sql);

}  // namespace platform::sqlite

// A service's own SQLite database in the device root (phone.db, sms.db, contacts.db).
//
// Every process of a device opens the same file, so what one program records (a call, a sent
// message, an edited contact) the device's other programs and its tools see at once. The files use
// a write-ahead log with full syncs: a row is on disk when the statement that wrote it returns.
// Connections are opened per operation, which keeps a changed device root (tests, --root) honest
// and costs little at the rates these services see.
//
// Text is stored as blobs of UTF-16 code units, so every text comes back exactly as it went in.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include "../../core/sqlite_statement.h"
#include "platform/types.h"

namespace platform::store {

class Database {
  public:
    // Opens <device root>/<file_name>, creating the folder and the file if needed, and runs
    // `schema` (CREATE ... IF NOT EXISTS statements) under the write lock. The error names the
    // file and says what failed.
    static std::expected<Database, std::string> Open(std::string_view file_name,
                                                     const char* schema);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    sqlite3* get() const { return db_; }
    // Runs SQL that yields no rows; the error names the file and says what failed.
    std::expected<void, std::string> Exec(const char* sql, std::string_view what);
    // "<file>: <what>: <SQLite's message>".
    std::string Failure(std::string_view what) const;

  private:
    Database(sqlite3* db, std::string file) : db_(db), file_(std::move(file)) {}
    sqlite3* db_ = nullptr;
    std::string file_;
};

// One statement prepared for one run on a store's connection: the platform's SQLite wrapper
// (platform/core/sqlite_statement.h), owner and run in one object. Binds are 1-based, columns
// 0-based; check ok() before running it.
class Statement : private sqlite::Statement, public sqlite::Query {
  public:
    Statement(const Database& db, const char* sql)
        : sqlite::Statement(db.get(), sql), sqlite::Query(static_cast<sqlite::Statement&>(*this)) {}

    using sqlite::Statement::ok;
};

}  // namespace platform::store

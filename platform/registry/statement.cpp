#include "statement.h"

#include <cstring>
#include <utility>

namespace platform::registry {

Statement::Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Query::~Query() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Query& Query::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Query& Query::Bind(int index, std::span<const BYTE> blob) {
    // A null pointer would bind NULL; an empty value is an empty blob.
    static constexpr BYTE kEmpty = 0;
    sqlite3_bind_blob64(stmt_, index, blob.empty() ? &kEmpty : blob.data(), blob.size(),
                        SQLITE_STATIC);
    return *this;
}

Query& Query::Bind(int index, std::u16string_view text) {
    return Bind(index, std::span(reinterpret_cast<const BYTE*>(text.data()),
                                 text.size() * sizeof(char16_t)));
}

int Query::Step() {
    return sqlite3_step(stmt_);
}

std::int64_t Query::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::span<const BYTE> Query::Blob(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr || size <= 0) {
        return {};
    }
    return {static_cast<const BYTE*>(data), static_cast<std::size_t>(size)};
}

std::u16string Query::Text(int column) const {
    const std::span<const BYTE> bytes = Blob(column);
    std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
    if (text.empty()) {
        return text;
    }
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    return text;
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

LONG ErrorFromSqlite(int code) {
    switch (code & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return ERROR_SUCCESS;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
        case SQLITE_ERROR:
            return ERROR_BADDB;
        case SQLITE_NOMEM:
            return ERROR_OUTOFMEMORY;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return ERROR_TIMEOUT;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return ERROR_CANTOPEN;
        case SQLITE_TOOBIG:
            return ERROR_INVALID_PARAMETER;
        case SQLITE_READONLY:
        case SQLITE_FULL:
            return ERROR_CANTWRITE;
        default:
            return ERROR_CANTREAD;
    }
}

}  // namespace platform::registry

/*
 * Wraps SQLite prepared statements. Statement prepares SQL and finalizes it when destroyed or
 * replaced. Query borrows that handle for one run, binding values, stepping and reading columns.
 * Query's destructor resets the statement and clears its bindings, so a later Query can run the
 * same Statement again. A Statement must outlive every Query built from it.
 */
#include "sqlite_statement.h"

#include <cstring>
#include <utility>

namespace platform::sqlite {

Statement::Statement(sqlite3* db, const char* sql, Use use) {
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused many times.
    const unsigned flags = use == Use::Kept ? SQLITE_PREPARE_PERSISTENT : 0;
    // On failure, stmt_ is finalized and nulled so that ok() reports it. Finalizing a null handle
    // does nothing in SQLite.
    if (sqlite3_prepare_v3(db, sql, -1, flags, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

// The moved-from object is left null, so its destructor finalizes nothing.
Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The handle held before is finalized first so that it is not leaked.
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Query::~Query() {
    // A statement that failed to prepare has nothing to reset.
    if (stmt_ != nullptr) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

Query& Query::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Query& Query::Bind(int index, std::span<const BYTE> blob) {
    // A null pointer would bind NULL; an empty value is an empty blob.
    static constexpr BYTE kEmpty = 0;
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the span may end right after the call.
    sqlite3_bind_blob64(stmt_, index, blob.empty() ? &kEmpty : blob.data(), blob.size(),
                        SQLITE_TRANSIENT);
    return *this;
}

Query& Query::Bind(int index, std::u16string_view text) {
    return Bind(index, std::span(reinterpret_cast<const BYTE*>(text.data()),
                                 text.size() * sizeof(char16_t)));
}

Query& Query::BindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

Query& Query::BindWord(int index, std::string_view word) {
    sqlite3_bind_text(stmt_, index, word.data(), static_cast<int>(word.size()), SQLITE_TRANSIENT);
    return *this;
}

int Query::Step() {
    return sqlite3_step(stmt_);
}

bool Query::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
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
    // An odd byte count drops the last byte, so five bytes give two code units.
    std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
    if (text.empty()) {
        return text;
    }
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    return text;
}

std::string Query::Word(int column) const {
    // A NULL column gives a null pointer and therefore an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text == nullptr ? std::string() : std::string(text);
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

}  // namespace platform::sqlite

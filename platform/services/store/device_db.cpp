#include "device_db.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/host/device_root.h"

namespace platform::store {
namespace {

// How long an operation waits for other processes of the device before it gives up.
constexpr int kBusyTimeoutMs = 10000;

bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string JournalMode(sqlite3* db, const char* sql) {
    std::string mode;
    sqlite3_exec(
        db, sql,
        [](void* out, int, char** values, char**) {
            if (values[0] != nullptr)
                *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &mode, nullptr);
    return mode;
}

}  // namespace

std::expected<Database, std::string> Database::Open(std::string_view file_name,
                                                    const char* schema) {
    const std::filesystem::path root = DeviceRoot();
    const std::filesystem::path file = root / file_name;
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) {
        return std::unexpected(file.string() +
                               ": cannot create the device folder: " + ec.message());
    }
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (raw == nullptr) {
        return std::unexpected(file.string() + ": out of memory");
    }
    Database db(raw, file.string());
    if (rc != SQLITE_OK) {
        return std::unexpected(db.Failure("cannot open"));
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);

    // A few moments (a log being recovered, the journal mode being switched by a process that
    // creates the file) fail at once instead of waiting; they pass, so try again for a while.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(kBusyTimeoutMs);
    for (auto pause = milliseconds(1);; pause = std::min(pause * 2, milliseconds(50))) {
        std::string mode = JournalMode(raw, "PRAGMA journal_mode");
        if (mode != "wal") {
            mode = JournalMode(raw, "PRAGMA journal_mode=WAL");
        }
        int step = SQLITE_OK;
        if (mode != "wal") {
            step = sqlite3_errcode(raw);
            if (!IsBusy(step)) {
                return std::unexpected(db.file_ + ": cannot use write-ahead logging");
            }
        }
        if (step == SQLITE_OK) {
            step = sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        }
        if (step == SQLITE_OK) {
            step = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (step == SQLITE_OK) {
                step = sqlite3_exec(raw, schema, nullptr, nullptr, nullptr);
                if (step == SQLITE_OK) {
                    step = sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
                }
                if (step != SQLITE_OK) {
                    std::string failure = db.Failure("cannot prepare its tables");
                    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
                    if (!IsBusy(step)) {
                        return std::unexpected(std::move(failure));
                    }
                }
            }
        }
        if (step == SQLITE_OK) {
            return db;
        }
        if (!IsBusy(step) || steady_clock::now() >= deadline) {
            return std::unexpected(db.Failure("cannot open"));
        }
        std::this_thread::sleep_for(pause);
    }
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), file_(std::move(other.file_)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        if (db_ != nullptr)
            sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        file_ = std::move(other.file_);
    }
    return *this;
}

Database::~Database() {
    if (db_ != nullptr)
        sqlite3_close_v2(db_);
}

std::expected<void, std::string> Database::Exec(const char* sql, std::string_view what) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return std::unexpected(Failure(what));
    }
    return {};
}

std::string Database::Failure(std::string_view what) const {
    std::string message = file_;
    message += ": ";
    message += what;
    message += ": ";
    message += sqlite3_errmsg(db_);
    return message;
}

Statement::Statement(const Database& db, const char* sql) {
    if (sqlite3_prepare_v2(db.get(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::u16string_view text) {
    // An empty text is stored as an empty blob, never as NULL.
    static constexpr char16_t kEmpty = 0;
    sqlite3_bind_blob(stmt_, index, text.empty() ? &kEmpty : text.data(),
                      static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::Bind(int index, std::span<const BYTE> blob) {
    static constexpr BYTE kEmpty = 0;
    sqlite3_bind_blob(stmt_, index, blob.empty() ? &kEmpty : blob.data(),
                      static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindWord(int index, std::string_view word) {
    sqlite3_bind_text(stmt_, index, word.data(), static_cast<int>(word.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

int Statement::Step() {
    return sqlite3_step(stmt_);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::u16string Statement::Text(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    const int bytes = sqlite3_column_bytes(stmt_, column);
    std::u16string text(static_cast<std::size_t>(bytes) / sizeof(char16_t), u'\0');
    if (data != nullptr && !text.empty()) {
        std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
    }
    return text;
}

std::vector<BYTE> Statement::Blob(int column) const {
    const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, column));
    const int bytes = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr || bytes <= 0) {
        return {};
    }
    return std::vector<BYTE>(data, data + bytes);
}

std::string Statement::Word(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace platform::store

/*
 * Opens a service's SQLite file under the device root and prepares it for use. The connection is
 * switched to write-ahead logging with full syncs, and the caller's schema runs inside an
 * immediate transaction. Busy and locked results are retried with a growing pause until a
 * deadline. A Database owns the raw connection and the file path. Moves hand the connection over
 * and leave the source null, and the destructor closes whatever is still held. Exec and Failure
 * build error text from the path, a caller's phrase and SQLite's latest message, so Failure has to
 * run before a later statement replaces that message.
 */
#include "device_db.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/host/device_root.h"

namespace platform::store {
namespace {

// How long an operation waits for other processes of the device before it gives up.
constexpr int kBusyTimeoutMs = 10000;

// Open turns extended result codes on, so codes carry extra bits above the low byte; masking them
// off reduces, for example, SQLITE_BUSY_RECOVERY to SQLITE_BUSY, and every busy or locked variant
// counts.
bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string JournalMode(sqlite3* db, const char* sql) {
    std::string mode;
    sqlite3_exec(
        db, sql,
        [](void* out, int, char** values, char**) {
            // A NULL column leaves the string empty rather than copying from a null pointer.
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
    // sqlite3_open_v2 can hand back a handle even when it fails, and that handle still has to be
    // closed; only a null handle means allocation failed. Wrapping it in db at once lets the
    // destructor close it on every return below.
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
    // With extended codes on, every comparison against a busy code must go through IsBusy rather
    // than test equality.
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);

    // A few moments (a log being recovered, the journal mode being switched by a process that
    // creates the file) fail at once instead of waiting; they pass, so try again for a while.
    using namespace std::chrono;
    // The retry loop gets the same budget as the busy handler, and a single attempt may itself
    // spend time waiting inside SQLite.
    const auto deadline = steady_clock::now() + milliseconds(kBusyTimeoutMs);
    // The pause doubles from 1 ms: 1, 2, 4, 8, 16 and 32, then stays at 50 ms for the rest of the
    // retries.
    for (auto pause = milliseconds(1);; pause = std::min(pause * 2, milliseconds(50))) {
        // The mode is read first and switched only when it is not already wal, so a file already
        // in WAL mode is not asked to change it again.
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
            step = sqlite::Exec(raw, "PRAGMA synchronous=FULL");
        }
        if (step == SQLITE_OK) {
            // BEGIN IMMEDIATE takes the write lock before the schema runs, so only one process at
            // a time creates the tables.
            step = sqlite::Exec(raw, "BEGIN IMMEDIATE");
            if (step == SQLITE_OK) {
                step = sqlite::Exec(raw, schema);
                if (step == SQLITE_OK) {
                    step = sqlite::Exec(raw, "COMMIT");
                }
                if (step != SQLITE_OK) {
                    // The message is captured before ROLLBACK, because the rollback would replace
                    // SQLite's last error text. A busy failure is not returned; it is rolled back
                    // and retried on the next pass.
                    std::string failure = db.Failure("cannot prepare its tables");
                    sqlite::Exec(raw, "ROLLBACK");
                    if (!IsBusy(step)) {
                        return std::unexpected(std::move(failure));
                    }
                }
            }
        }
        if (step == SQLITE_OK) {
            return db;
        }
        // Any non-busy code, or a busy one after the deadline, ends the attempts with SQLite's
        // message from the last step.
        if (!IsBusy(step) || steady_clock::now() >= deadline) {
            return std::unexpected(db.Failure("cannot open"));
        }
        std::this_thread::sleep_for(pause);
    }
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), file_(std::move(other.file_)) {}

// The connection already held is closed before the other one is taken over, so it is not leaked.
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

// The message is built straight after the failing statement, while SQLite still holds its text.
std::expected<void, std::string> Database::Exec(const char* sql, std::string_view what) {
    if (sqlite::Exec(db_, sql) != SQLITE_OK) {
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

}  // namespace platform::store

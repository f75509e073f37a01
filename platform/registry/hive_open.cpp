// Opening a hive: the file, its pragmas, its schema and the statements every operation uses.
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>

#include "hive.h"

namespace platform::registry {
namespace {

// 2: values have an index by key in the order they were written, which enumeration follows.
constexpr int kSchemaVersion = 2;

constexpr const char* kSchema = R"sql(
CREATE TABLE keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    path BLOB NOT NULL UNIQUE,
    name BLOB NOT NULL);
CREATE INDEX keys_by_parent ON keys(parent, path);
CREATE TABLE vals(
    key INTEGER NOT NULL,
    folded BLOB NOT NULL,
    name BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, folded));
CREATE INDEX vals_by_key ON vals(key);
)sql";

// What brings a hive of an earlier version to the next one, by the version it has.
constexpr const char* kUpgrades[] = {
    nullptr,                                                   // 0: a new file, created whole
    "CREATE INDEX IF NOT EXISTS vals_by_key ON vals(key);\n",  // 1 -> 2
};
static_assert(std::size(kUpgrades) == kSchemaVersion);

// First column of the first row of `sql`, as text; empty when there is none.
std::expected<std::string, int> Scalar(sqlite3* db, const char* sql) {
    std::string result;
    bool seen = false;
    struct Out {
        std::string* text;
        bool* seen;
    } out{&result, &seen};
    const int rc = sqlite3_exec(
        db, sql,
        [](void* context, int, char** values, char**) {
            auto* out = static_cast<Out*>(context);
            if (!*out->seen && values[0] != nullptr) {
                *out->text = values[0];
            }
            *out->seen = true;
            return 0;
        },
        &out, nullptr);
    if (rc != SQLITE_OK) {
        return std::unexpected(rc);
    }
    return result;
}

// The earlier version `version` names, which this build knows how to bring up to date; 0 for any
// other (0 itself is a new file, created whole).
int OlderVersion(const std::string& version) {
    for (int v = 1; v < kSchemaVersion; ++v) {
        if (version == std::to_string(v)) {
            return v;
        }
    }
    return 0;
}

}  // namespace

std::expected<void, HiveError> Hive::Upgrade() {
    // Under the write lock, looking again: another process may have upgraded it meanwhile.
    if (Exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK) {
        return std::unexpected(Failure("cannot upgrade"));
    }
    const auto version = Scalar(db_, "PRAGMA user_version");
    if (!version) {
        HiveError error = Failure("cannot upgrade");
        Exec(db_, "ROLLBACK");
        return std::unexpected(std::move(error));
    }
    std::string sql;
    if (const int from = OlderVersion(*version); from != 0) {
        for (int step = from; step < kSchemaVersion; ++step) {
            sql += kUpgrades[step];
        }
        sql += "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";\n";
    }
    if (!sql.empty() && Exec(db_, sql.c_str()) != SQLITE_OK) {
        HiveError error = Failure("cannot upgrade");
        Exec(db_, "ROLLBACK");
        return std::unexpected(std::move(error));
    }
    if (Exec(db_, "COMMIT") != SQLITE_OK) {
        HiveError error = Failure("cannot upgrade");
        Exec(db_, "ROLLBACK");
        return std::unexpected(std::move(error));
    }
    return {};
}

HiveError Hive::Failure(std::string_view what) const {
    const int code = sqlite3_extended_errcode(db_);
    std::string message = "registry ";
    message += file_.string();
    message += ": ";
    message += what;
    message += ": ";
    message += sqlite3_errmsg(db_);
    return {ErrorFromSqlite(code), std::move(message)};
}

std::expected<std::shared_ptr<Hive>, HiveError> Hive::Open(const std::filesystem::path& file) {
    return Retrying([&] { return OpenOnce(file); });
}

std::expected<std::shared_ptr<Hive>, HiveError> Hive::OpenOnce(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        return std::unexpected(
            HiveError{ERROR_CANTOPEN,
                      "registry " + file.string() + ": cannot create its folder: " + ec.message()});
    }
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (db == nullptr) {
        return std::unexpected(
            HiveError{ErrorFromSqlite(rc), "registry " + file.string() + ": out of memory"});
    }
    std::shared_ptr<Hive> hive(new Hive(db, file));
    if (rc != SQLITE_OK) {
        return std::unexpected(hive->Failure("cannot open"));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Processes of the device come and go all the time (every event starts one). Keeping the
    // write-ahead log when the last connection closes, and not checkpointing then, spares each
    // new process from rebuilding the log and its index and each leaving one from a sync. SQLite
    // still checkpoints as the log grows.
    int persist_wal = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist_wal);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Changing the journal mode takes an exclusive lock; ask first so that opening an existing
    // hive never competes with the processes already using it.
    auto mode = Scalar(db, "PRAGMA journal_mode");
    if (mode && *mode != "wal") {
        mode = Scalar(db, "PRAGMA journal_mode=WAL");
    }
    if (!mode) {
        return std::unexpected(hive->Failure("cannot read"));
    }
    if (*mode != "wal") {
        return std::unexpected(HiveError{
            ERROR_CANTOPEN, "registry " + file.string() + ": cannot use write-ahead logging"});
    }
    if (Exec(db, "PRAGMA synchronous=FULL") != SQLITE_OK) {
        return std::unexpected(hive->Failure("cannot set durability"));
    }

    auto version = Scalar(db, "PRAGMA user_version");
    if (version && *version == "0") {
        // A new file (or one that another process is creating right now): create the schema
        // under the write lock, looking again once we hold it.
        if (Exec(db, "BEGIN IMMEDIATE") != SQLITE_OK) {
            return std::unexpected(hive->Failure("cannot create"));
        }
        version = Scalar(db, "PRAGMA user_version");
        if (version && *version == "0") {
            auto tables = Scalar(db, "SELECT count(*) FROM sqlite_master");
            if (tables && *tables != "0") {
                Exec(db, "ROLLBACK");
                return std::unexpected(HiveError{
                    ERROR_BADDB, "registry " + file.string() + ": not a registry database"});
            }
            std::string sql = kSchema;
            for (const RootKey& root : kRootKeys) {
                sql += "INSERT INTO keys(id, parent, path, name) VALUES(" +
                       std::to_string(root.id) + ", 0, X'";
                static constexpr char kHex[] = "0123456789ABCDEF";
                for (char16_t c : root.path) {
                    BYTE bytes[sizeof c];
                    std::memcpy(bytes, &c, sizeof c);
                    for (BYTE b : bytes) {
                        sql += kHex[b >> 4];
                        sql += kHex[b & 15];
                    }
                }
                sql += "', X'');\n";
            }
            sql += "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";\n";
            if (Exec(db, sql.c_str()) != SQLITE_OK) {
                HiveError error = hive->Failure("cannot create");
                Exec(db, "ROLLBACK");
                return std::unexpected(std::move(error));
            }
            version = std::to_string(kSchemaVersion);
        }
        if (Exec(db, "COMMIT") != SQLITE_OK) {
            HiveError error = hive->Failure("cannot create");
            Exec(db, "ROLLBACK");
            return std::unexpected(std::move(error));
        }
    }
    if (version && OlderVersion(*version) != 0) {
        if (auto upgraded = hive->Upgrade(); !upgraded) {
            return std::unexpected(std::move(upgraded.error()));
        }
        version = std::to_string(kSchemaVersion);
    }
    if (!version) {
        return std::unexpected(hive->Failure("cannot read"));
    }
    if (*version != std::to_string(kSchemaVersion)) {
        return std::unexpected(HiveError{
            ERROR_BADDB, "registry " + file.string() + ": unknown format version " + *version});
    }
    if (auto prepared = hive->Prepare(); !prepared) {
        return std::unexpected(prepared.error());
    }
    return hive;
}

std::expected<void, HiveError> Hive::Prepare() {
    struct {
        Statement* statement;
        const char* sql;
    } const statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&key_exists_, "SELECT 1 FROM keys WHERE id = ?1"},
        {&find_key_, "SELECT id FROM keys WHERE path = ?1"},
        {&insert_key_, "INSERT INTO keys(parent, path, name) VALUES(?1, ?2, ?3)"},
        {&delete_tree_values_,
         "DELETE FROM vals WHERE key IN "
         "(SELECT id FROM keys WHERE path = ?1 OR (path >= ?2 AND path < ?3))"},
        {&delete_tree_keys_, "DELETE FROM keys WHERE path = ?1 OR (path >= ?2 AND path < ?3)"},
        {&read_value_, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2"},
        {&upsert_value_,
         "INSERT INTO vals(key, folded, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
         "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data"},
        {&delete_value_, "DELETE FROM vals WHERE key = ?1 AND folded = ?2"},
        {&subkey_at_,
         "SELECT name, path FROM keys WHERE parent = ?1 ORDER BY path LIMIT 1 OFFSET ?2"},
        {&subkey_from_,
         "SELECT name, path FROM keys WHERE parent = ?1 AND path >= ?2 ORDER BY path LIMIT 1"},
        {&subkey_after_,
         "SELECT name, path FROM keys WHERE parent = ?1 AND path > ?2 ORDER BY path LIMIT 1"},
        {&value_at_,
         "SELECT name, type, data, rowid FROM vals WHERE key = ?1 ORDER BY rowid "
         "LIMIT 1 OFFSET ?2"},
        {&value_from_,
         "SELECT name, type, data, rowid FROM vals WHERE key = ?1 AND rowid >= ?2 "
         "ORDER BY rowid LIMIT 1"},
        {&value_after_,
         "SELECT name, type, data, rowid FROM vals WHERE key = ?1 AND rowid > ?2 "
         "ORDER BY rowid LIMIT 1"},
    };
    for (const auto& [statement, sql] : statements) {
        *statement = Statement(db_, sql, Statement::Use::Kept);
        if (!statement->ok()) {
            return std::unexpected(Failure("unexpected layout"));
        }
    }
    return {};
}

Hive::Connection::~Connection() {
    sqlite3_close(db);
}

std::expected<void, HiveError> Hive::Check() {
    std::lock_guard lock(mutex_);
    auto result = Scalar(db_, "PRAGMA quick_check");
    if (!result) {
        return std::unexpected(Failure("damaged"));
    }
    if (*result != "ok") {
        return std::unexpected(
            HiveError{ERROR_BADDB, "registry " + file_.string() + ": damaged: " + *result});
    }
    return {};
}

}  // namespace platform::registry

// The registry against its floor: each operation next to the same work done with plain SQLite
// calls on a file of the same shape, with the same pragmas, in the same run and folder.
//
//   read             RegQueryValueExW on an open key      vs  one prepared SELECT
//   open-read-close  the suite's pattern for one setting  vs  key lookup + value lookup
//   write            RegSetValueExW                       vs  BEGIN IMMEDIATE; upsert; COMMIT
//   write+flush      RegSetValueExW + RegFlushKey         vs  the same transaction
//
// Every write is durable when it returns (WAL, synchronous=FULL), in both columns. At the end
// the ratios registry / SQLite are printed; bench/README.md has the figures.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench_process.h"
#include "figure_table.h"
#include "platform/host/device_root.h"
#include "platform/host/registry.h"

namespace {

constexpr char16_t kKeyPath[] = u"SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char16_t kValueName[] = u"LockState";
constexpr DWORD kValueBytes = 25;  // a suite write: "no", terminator, zero filler

// A scratch folder holding both databases, removed at exit.
struct Scratch {
    std::filesystem::path path;
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "handheld-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
        platform::SetDeviceRoot(path / "device");
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
Scratch& scratch() {
    static Scratch instance;
    return instance;
}

// The value written: "no" and filler, with a different last byte every time. SQLite skips a
// write that changes nothing, which would leave nothing to commit and nothing to sync.
const BYTE* ValueBytes() {
    static BYTE bytes[64] = {'n', 0, 'o', 0};
    ++bytes[kValueBytes - 1];
    return bytes;
}

// --- the registry --------------------------------------------------------------------------

HKEY OpenSetting() {
    scratch();
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS ||
        RegSetValueExW(key, kValueName, 0, REG_SZ, ValueBytes(), kValueBytes) != ERROR_SUCCESS) {
        std::abort();
    }
    return key;
}

bool RegistryRead(HKEY key, BYTE* buffer) {
    DWORD size = 500, type = 0;
    return RegQueryValueExW(key, kValueName, nullptr, &type, buffer, &size) == ERROR_SUCCESS;
}

bool RegistryOpenReadClose(BYTE* buffer) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    const bool ok = RegistryRead(key, buffer);
    return RegCloseKey(key) == ERROR_SUCCESS && ok;
}

bool RegistryWrite(HKEY key) {
    return RegSetValueExW(key, kValueName, 0, REG_SZ, ValueBytes(), kValueBytes) == ERROR_SUCCESS;
}

bool RegistryWriteFlush(HKEY key) {
    return RegistryWrite(key) && RegFlushKey(key) == ERROR_SUCCESS;
}

// --- plain SQLite ----------------------------------------------------------------------------

// The same tables, indexes and pragmas as the hive, with names stored as UTF-16 blobs.
class PlainDb {
  public:
    PlainDb() {
        const std::string file = (scratch().path / "plain.db").string();
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
            std::abort();
        }
        sqlite3_busy_timeout(db_, 10000);
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        Exec(
            "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER "
            "NOT NULL, path BLOB NOT NULL UNIQUE, name BLOB NOT NULL);"
            "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, path);"
            "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, folded BLOB NOT NULL, name BLOB "
            "NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, folded));"
            "INSERT OR IGNORE INTO keys(id, parent, path, name) VALUES(5, 3, x'00', x'00');");
        find_key_ = Prepare("SELECT id FROM keys WHERE path = ?1");
        read_ = Prepare("SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
        begin_ = Prepare("BEGIN IMMEDIATE");
        commit_ = Prepare("COMMIT");
        upsert_ = Prepare(
            "INSERT INTO vals(key, folded, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
        Write();
    }
    ~PlainDb() {
        for (sqlite3_stmt* stmt : {find_key_, read_, begin_, commit_, upsert_}) {
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db_);
    }

    bool FindKey() {
        sqlite3_bind_blob(find_key_, 1, "\0", 1, SQLITE_STATIC);
        const bool found = sqlite3_step(find_key_) == SQLITE_ROW;
        sqlite3_reset(find_key_);
        return found;
    }
    bool Read(BYTE* buffer, DWORD* size) {
        sqlite3_bind_int64(read_, 1, 5);
        sqlite3_bind_blob(read_, 2, kValueName, sizeof kValueName - 2, SQLITE_STATIC);
        bool ok = sqlite3_step(read_) == SQLITE_ROW;
        if (ok) {
            const int bytes = sqlite3_column_bytes(read_, 1);
            std::memcpy(buffer, sqlite3_column_blob(read_, 1), bytes);
            *size = static_cast<DWORD>(bytes);
        }
        sqlite3_reset(read_);
        return ok;
    }
    bool Write() {
        bool ok = sqlite3_step(begin_) == SQLITE_DONE;
        sqlite3_reset(begin_);
        sqlite3_bind_int64(upsert_, 1, 5);
        sqlite3_bind_blob(upsert_, 2, kValueName, sizeof kValueName - 2, SQLITE_STATIC);
        sqlite3_bind_blob(upsert_, 3, kValueName, sizeof kValueName - 2, SQLITE_STATIC);
        sqlite3_bind_int64(upsert_, 4, REG_SZ);
        sqlite3_bind_blob(upsert_, 5, ValueBytes(), kValueBytes, SQLITE_STATIC);
        ok = sqlite3_step(upsert_) == SQLITE_DONE && ok;
        sqlite3_reset(upsert_);
        ok = sqlite3_step(commit_) == SQLITE_DONE && ok;
        sqlite3_reset(commit_);
        return ok;
    }

  private:
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::abort();
        }
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
            SQLITE_OK) {
            std::abort();
        }
        return stmt;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt *find_key_, *read_, *begin_, *commit_, *upsert_;
};

// --- the pairs -----------------------------------------------------------------------------

// Runs one registry operation and its SQLite twin in turn, timing each on its own, so that both
// see the same disk, cache and machine load; the order alternates so neither always goes first.
// Medians keep a stray slow sync from deciding the ratio.
template <typename Ours, typename Floor>
void Paired(benchmark::State& state, Ours ours, Floor floor) {
    const bench::PairedTimes times = bench::Alternate(state, ours, floor);
    if (!times.ok) {
        state.SkipWithError("an operation failed");
    }
    const double registry = bench::Quantile(times.first_ms, 0.5) * 1000;
    const double sqlite = bench::Quantile(times.second_ms, 0.5) * 1000;
    state.counters["registry_us"] = registry;
    state.counters["sqlite_us"] = sqlite;
    state.counters["ratio"] = sqlite > 0 ? registry / sqlite : 0;
}

void Read(benchmark::State& state) {
    HKEY key = OpenSetting();
    PlainDb db;
    BYTE buffer[500];
    Paired(
        state, [&] { return RegistryRead(key, buffer); },
        [&] {
            DWORD size = 0;
            return db.Read(buffer, &size);
        });
    RegCloseKey(key);
}

void OpenReadClose(benchmark::State& state) {
    RegCloseKey(OpenSetting());
    PlainDb db;
    BYTE buffer[500];
    Paired(
        state, [&] { return RegistryOpenReadClose(buffer); },
        [&] {
            DWORD size = 0;
            return db.FindKey() && db.Read(buffer, &size);
        });
}

void Write(benchmark::State& state) {
    HKEY key = OpenSetting();
    PlainDb db;
    Paired(
        state, [&] { return RegistryWrite(key); }, [&] { return db.Write(); });
    RegCloseKey(key);
}

void WriteFlush(benchmark::State& state) {
    HKEY key = OpenSetting();
    PlainDb db;
    Paired(
        state, [&] { return RegistryWriteFlush(key); }, [&] { return db.Write(); });
    RegCloseKey(key);
}

BENCHMARK(Read)->Name("read");
BENCHMARK(OpenReadClose)->Name("open-read-close");
BENCHMARK(Write)->Name("write")->MinTime(2.0);
BENCHMARK(WriteFlush)->Name("write+flush")->MinTime(2.0);

}  // namespace

// The medians and registry / SQLite for each operation.
int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv,
                                bench::RatioTable("operation", 18, {"registry", "registry_us"},
                                                  {"sqlite", "sqlite_us"}, "us"));
}

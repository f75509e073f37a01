// How the registry's costs grow with what it holds, as ratios within one run:
//
//   listing   RegEnumValueW over every value of a key of 10,000 values / of a key of 1,000
//             (linear growth is 10x)
//   reg get   `handheld reg get` of one setting on a 16 MB hive / on a fresh hive, each a whole
//             process started with posix_spawn and reaped, as a script runs it
//
// The two sides of a ratio run in turn inside one loop, each timed on its own and in alternating
// order, so that both see the same disk and machine load; the figures are medians. The large
// keys and the 16 MB hive are filled in one transaction on the hive file, rows exactly as
// RegSetValueExW leaves them, so that setting up takes seconds instead of minutes of synced
// writes. bench/README.md has the figures.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "figure_table.h"
#include "bench_process.h"
#include "platform/host/device_root.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"

namespace {

constexpr char16_t kSettingKey[] = u"SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char kSettingKeyText[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char16_t kSettingName[] = u"LockState";

// A scratch folder for the devices, removed at exit.
struct Scratch {
    std::filesystem::path path;
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "handheld-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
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

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "registry_scale_bench: %s\n", what.c_str());
    std::abort();
}

// Runs `large` and `small` in turn, alternating which goes first, and reports the medians and
// their ratio.
template <typename Large, typename Small>
void Paired(benchmark::State& state, Large large, Small small) {
    const bench::PairedTimes times = bench::Alternate(state, large, small);
    if (!times.ok) {
        state.SkipWithError("an operation failed");
    }
    const double l = bench::Quantile(times.first_ms, 0.5),
                 s = bench::Quantile(times.second_ms, 0.5);
    state.counters["large_ms"] = l;
    state.counters["small_ms"] = s;
    state.counters["ratio"] = s > 0 ? l / s : 0;
}

// --- filling a hive ---------------------------------------------------------------------------

// Makes HKLM\`key` on the current device and writes `count` values "Value0" ... of `bytes`
// bytes each into it, in one transaction on the hive file.
void Fill(const std::u16string& key, int count, int bytes) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &handle, nullptr) != ERROR_SUCCESS) {
        Die("setting up failed at step 2");
    }
    RegCloseKey(handle);
    sqlite3* db = nullptr;
    if (sqlite3_open(platform::registry::HivePath().c_str(), &db) != SQLITE_OK) {
        Die("setting up failed at step 3");
    }
    sqlite3_busy_timeout(db, 10000);
    std::u16string path = u"HKEY_LOCAL_MACHINE\\";
    for (char16_t c : key) {
        path += (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    }
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE path = ?1", -1, &find, nullptr);
    sqlite3_bind_blob(find, 1, path.data(), static_cast<int>(path.size() * 2), SQLITE_STATIC);
    if (sqlite3_step(find) != SQLITE_ROW) {
        Die("setting up failed at step 4");
    }
    const sqlite3_int64 id = sqlite3_column_int64(find, 0);
    sqlite3_finalize(find);

    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO vals(key, folded, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)",
                       -1, &insert, nullptr);
    std::vector<unsigned char> data(static_cast<std::size_t>(bytes), 'x');
    for (int n = 0; n < count; ++n) {
        const std::u16string name = u"Value" + platform::Utf8ToUtf16(std::to_string(n));
        std::u16string folded = name;
        for (char16_t& c : folded) {
            c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
        }
        data[0] = static_cast<unsigned char>(n);
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_blob(insert, 2, folded.data(), static_cast<int>(folded.size() * 2),
                          SQLITE_STATIC);
        sqlite3_bind_blob(insert, 3, name.data(), static_cast<int>(name.size() * 2), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 4, REG_BINARY);
        sqlite3_bind_blob(insert, 5, data.data(), bytes, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            Die(std::string("cannot fill the hive: ") + sqlite3_errmsg(db));
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
        Die("setting up failed at step 6");
    }
    sqlite3_close(db);
}

// --- listing ------------------------------------------------------------------------------------

constexpr int kSmallListing = 1000;
constexpr int kLargeListing = 10000;

// Lists every value of HKLM\`key` (names and data, as `reg dump` does) and checks the count.
bool ListAll(const std::u16string& key, int expected) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    WCHAR name[64];
    BYTE data[64];
    DWORD index = 0;
    for (;; ++index) {
        DWORD name_size = 64, data_size = sizeof data, type = 0;
        const LONG rc =
            RegEnumValueW(handle, index, name, &name_size, nullptr, &type, data, &data_size);
        if (rc != ERROR_SUCCESS) {
            break;
        }
        benchmark::DoNotOptimize(data);
    }
    RegCloseKey(handle);
    return index == static_cast<DWORD>(expected);
}

void Listing(benchmark::State& state) {
    // Made once: Google Benchmark may call this more than once.
    static const bool filled = [] {
        platform::SetDeviceRoot(scratch().path / "listing");
        Fill(u"Bench\\Small", kSmallListing, 25);
        Fill(u"Bench\\Large", kLargeListing, 25);
        return true;
    }();
    platform::SetDeviceRoot(scratch().path / "listing");
    benchmark::DoNotOptimize(filled);
    Paired(
        state, [] { return ListAll(u"Bench\\Large", kLargeListing); },
        [] { return ListAll(u"Bench\\Small", kSmallListing); });
}

// --- reg get ------------------------------------------------------------------------------------

constexpr std::uintmax_t kLargeHiveBytes = 16 << 20;

// A device holding the one setting, and with `filler` values of 4 kB beside it.
std::filesystem::path Device(const char* name, int filler) {
    const std::filesystem::path root = scratch().path / name;
    platform::SetDeviceRoot(root);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS ||
        RegSetValueExW(key, kSettingName, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"no"), 6) !=
            ERROR_SUCCESS) {
        Die("setting up failed at step 7");
    }
    RegCloseKey(key);
    if (filler > 0) {
        Fill(u"SOFTWARE\\Bench\\Filler", filler, 4096);
    }
    return root;
}

bool Get(const std::filesystem::path& root) {
    return bench::Run(HANDHELD_TOOL,
                      {"--root", root.string(), "reg", "get", kSettingKeyText, "LockState"}) == 0;
}

void RegGet(benchmark::State& state) {
    static const std::filesystem::path fresh = Device("fresh", 0);
    static const std::filesystem::path large = Device("large", 4000);
    const std::uintmax_t large_bytes = std::filesystem::file_size(large / "registry.db");
    if (large_bytes < kLargeHiveBytes) {
        state.SkipWithError("the large hive came out smaller than 16 MB");
        return;
    }
    Paired(
        state, [&] { return Get(large); }, [&] { return Get(fresh); });
    state.counters["large_hive_MB"] = static_cast<double>(large_bytes) / (1 << 20);
    state.counters["fresh_hive_kB"] =
        static_cast<double>(std::filesystem::file_size(fresh / "registry.db")) / 1024;
}

BENCHMARK(Listing)
    ->Name("listing 10000 / 1000 values")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0);
BENCHMARK(RegGet)->Name("reg get 16 MB / fresh hive")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Each pair's medians and ratio.
int main(int argc, char** argv) {
    return bench::RunBenchmarks(
        argc, argv,
        bench::RatioTable("pair", 30, {"large", "large_ms"}, {"small", "small_ms"}, "ms"));
}

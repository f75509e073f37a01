// The hive file behind the calls: where it lives, what happens when it is damaged or the device
// changes, and use from several threads.
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/host/device_root.h"
#include "registry_fixture.h"

namespace registry_test {
namespace {

using HiveTest = RegistryTest;

// The rows of the four predefined keys, as every hive holds them.
struct RootKeyRow {
    int id;
    std::u16string_view path;
};
// The upgrade test builds a hive by hand with plain SQLite, so it writes these rows itself: ids 1
// to 4 with parent 0.
constexpr RootKeyRow kRootRows[] = {{1, u"HKEY_CLASSES_ROOT"},
                                    {2, u"HKEY_CURRENT_USER"},
                                    {3, u"HKEY_LOCAL_MACHINE"},
                                    {4, u"HKEY_USERS"}};

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as raw bytes, to compare it with what was written.
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(HiveTest, LivesInTheDeviceRootWhichIsCreatedWhenMissing) {
    // Both levels of this device root are missing. The first write must create them along with the
    // hive file.
    const std::filesystem::path device = root_.path() / "new" / "device";
    platform::SetDeviceRoot(device);
    // HivePath follows the most recently set device root even before any file exists there.
    EXPECT_EQ(platform::registry::HivePath(), device / "registry.db");
    HKEY key = Create(u"SOFTWARE\\Pelmora");
    SetText(key, u"V", u"x");
    EXPECT_TRUE(std::filesystem::exists(device / "registry.db"));
    EXPECT_TRUE(platform::registry::CheckHive().has_value());
}

// Setting the device root changes the hive that later calls use. A handle opened earlier stays on
// its own hive: on_first still reads "first" after "second" is written under the same path on the
// other root.
TEST_F(HiveTest, EachDeviceRootHasItsOwnRegistryAndOpenHandlesStayOnTheirs) {
    const std::filesystem::path first = root_.path() / "first";
    const std::filesystem::path second = root_.path() / "second";
    platform::SetDeviceRoot(first);
    HKEY on_first = Create(u"Device");
    SetText(on_first, u"Name", u"first");

    platform::SetDeviceRoot(second);
    HKEY probe = nullptr;
    // The new root's hive does not have the key yet.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Device", 0, KEY_READ, &probe),
              ERROR_FILE_NOT_FOUND);
    SetText(Create(u"Device"), u"Name", u"second");
    EXPECT_EQ(GetText(on_first, u"Name"), u"first");

    platform::SetDeviceRoot(first);
    EXPECT_EQ(GetText(Open(u"Device", KEY_READ), u"Name"), u"first");
}

TEST_F(HiveTest, DamagedHiveFailsCleanlyKeepsTheFileAndNamesIt) {
    const std::string garbage(8192, 'x');
    struct Case {
        const char* what;
        std::string contents;
    };
    // Two kinds of damage: bytes that are not a database at all, and SQLite's file header followed
    // by bytes that do not form a valid header.
    const Case cases[] = {
        {"not a database", garbage},
        {"truncated header", std::string("SQLite format 3\0", 16) + std::string(80, '\xff')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own device folder, named by its description.
        const std::filesystem::path device = root_.path() / c.what;
        std::filesystem::create_directories(device);
        const std::filesystem::path file = device / "registry.db";
        std::ofstream(file, std::ios::binary) << c.contents;
        platform::SetDeviceRoot(device);

        // Out-handles start as a sentinel. A failed open or create must set them to null.
        HKEY key = kSentinelKey;
        EXPECT_NE(Checked([&] {
                      return RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\Tarvel", 0,
                                           KEY_READ, &key);
                  }),
                  ERROR_SUCCESS);
        EXPECT_EQ(key, nullptr);
        key = kSentinelKey;
        EXPECT_NE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(key, nullptr);
        BYTE data[4] = {kFill, kFill, kFill, kFill};
        DWORD size = sizeof data;
        // The query goes through the predefined HKLM handle. The failed call must leave the size
        // as it was.
        EXPECT_NE(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"V", nullptr, nullptr, data, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(size, sizeof data);
        EXPECT_NE(RegSetValueExW(HKEY_LOCAL_MACHINE, u"V", 0, REG_BINARY, data, 4), ERROR_SUCCESS);

        const auto checked = platform::registry::CheckHive();
        ASSERT_FALSE(checked.has_value());
        // The check's error text names the damaged file. The file's bytes must be exactly as
        // written, so nothing repaired or replaced it.
        EXPECT_NE(checked.error().find(file.string()), std::string::npos) << checked.error();
        EXPECT_EQ(Contents(file), c.contents) << "the damaged file was changed";
    }
}

// Builds a format-1 hive by hand, then opens it through the platform. The file must come back at
// user_version 2 with its value still there.
TEST_F(HiveTest, AHiveOfTheFirstFormatIsUpgradedAndKeepsItsValues) {
    // The first format: no index of values by key. Made with plain SQLite, one value in
    // HKLM\Old.
    const std::filesystem::path device = root_.path() / "old";
    std::filesystem::create_directories(device);
    const std::filesystem::path file = device / "registry.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::u16string path = u"HKEY_LOCAL_MACHINE\\OLD";
    const std::u16string name = u"Kept";
    const std::u16string folded = u"KEPT";
    // Key paths are unique. Values are unique per key and folded name. user_version 1 marks the
    // first format.
    const char* sql =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
        " path BLOB NOT NULL UNIQUE, name BLOB NOT NULL);"
        "CREATE INDEX keys_by_parent ON keys(parent, path);"
        "CREATE TABLE vals(key INTEGER NOT NULL, folded BLOB NOT NULL, name BLOB NOT NULL,"
        " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, folded));"
        "PRAGMA user_version=1;";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    for (const RootKeyRow& root : kRootRows) {
        sqlite3_stmt* insert = nullptr;
        // The root rows have parent 0 and an empty name. Their path is the full root name.
        sqlite3_prepare_v2(db, "INSERT INTO keys(id, parent, path, name) VALUES(?1, 0, ?2, x'')",
                           -1, &insert, nullptr);
        sqlite3_bind_int64(insert, 1, root.id);
        sqlite3_bind_blob(insert, 2, root.path.data(), static_cast<int>(root.path.size() * 2),
                          SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO keys(id, parent, path, name) VALUES(5, 3, ?1, x'4f006c006400')",
                       -1, &insert, nullptr);
    sqlite3_bind_blob(insert, 1, path.data(), static_cast<int>(path.size() * 2), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_prepare_v2(db,
                       "INSERT INTO vals(key, folded, name, type, data) VALUES(5, ?1, ?2, 4, "
                       "x'07000000')",
                       -1, &insert, nullptr);
    // The folded column holds the upper-case name, and name keeps the case it was written in.
    sqlite3_bind_blob(insert, 1, folded.data(), static_cast<int>(folded.size() * 2),
                      SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 2, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(db);

    platform::SetDeviceRoot(device);
    HKEY key = Open(u"Old", KEY_READ);
    // An 8-character buffer is room enough for "Kept" and its terminator.
    WCHAR listed[8] = {};
    DWORD size = 8;
    // Listing by index needs no data buffer, so all the type and data pointers are null.
    EXPECT_EQ(RegEnumValueW(key, 0, listed, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(listed), u"Kept");
    EXPECT_TRUE(platform::registry::CheckHive().has_value());

    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* version = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr);
    ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
    // The version is read back from the file itself, to show the upgrade was written, not only
    // applied in memory.
    EXPECT_EQ(sqlite3_column_int(version, 0), 2);
    sqlite3_finalize(version);
    sqlite3_close(db);
}

// A device root below a regular file cannot be created. The create must fail and null its
// out-handle, and CheckHive's error must name registry.db.
TEST_F(HiveTest, UnusableDeviceRootFailsCleanly) {
    const std::filesystem::path blocker = root_.path() / "a-file";
    std::ofstream(blocker) << "not a folder";
    platform::SetDeviceRoot(blocker / "device");
    HKEY key = kSentinelKey;
    EXPECT_NE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(key, nullptr);
    const auto checked = platform::registry::CheckHive();
    ASSERT_FALSE(checked.has_value());
    EXPECT_NE(checked.error().find("registry.db"), std::string::npos) << checked.error();
}

// Four threads share one handle. Each writes V0 to V19 on it and on its own subkey T<t>, reading
// back from its own subkey. Failures are counted in one slot per thread, so no two threads touch
// the same counter.
TEST_F(HiveTest, HandlesAreSharedSafelyByThreads) {
    HKEY shared = Create(u"Threads");
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const std::u16string sub = u"T" + platform::Utf8ToUtf16(std::to_string(t));
                HKEY own = nullptr;
                // Values like t*1000+i differ across threads and rounds: thread 2, round 5 writes
                // 2005. A read-back of another thread's write would fail to match.
                const DWORD value = static_cast<DWORD>(t * 1000 + i);
                DWORD read = 0, size = sizeof read;
                const std::u16string name = u"V" + platform::Utf8ToUtf16(std::to_string(i));
                if (RegCreateKeyExW(shared, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &own, nullptr) != ERROR_SUCCESS ||
                    RegSetValueExW(shared, name.c_str(), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS ||
                    RegSetValueExW(own, name.c_str(), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS ||
                    RegQueryValueExW(own, name.c_str(), nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS ||
                    read != value || RegCloseKey(own) != ERROR_SUCCESS) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    DWORD count = 0;
    WCHAR name[16];
    // The size is reset before each call, because RegEnumValueW rewrites it with the name's
    // length.
    for (DWORD size = 16; RegEnumValueW(shared, count, name, &size, nullptr, nullptr, nullptr,
                                        nullptr) == ERROR_SUCCESS;
         size = 16) {
        ++count;
    }
    EXPECT_EQ(count, static_cast<DWORD>(kRounds));  // V0..V19, written by every thread
}

}  // namespace
}  // namespace registry_test

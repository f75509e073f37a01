// The hive file behind the calls: where it lives, what happens when it is damaged or the device
// changes, and use from several threads.
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/host/device_root.h"
#include "registry_fixture.h"

namespace registry_test {
namespace {

using HiveTest = RegistryTest;

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(HiveTest, LivesInTheDeviceRootWhichIsCreatedWhenMissing) {
    const std::filesystem::path device = root_.path() / "new" / "device";
    platform::SetDeviceRoot(device);
    EXPECT_EQ(platform::registry::HivePath(), device / "registry.db");
    HKEY key = Create(u"SOFTWARE\\Pelmora");
    SetText(key, u"V", u"x");
    EXPECT_TRUE(std::filesystem::exists(device / "registry.db"));
    EXPECT_TRUE(platform::registry::CheckHive().has_value());
}

TEST_F(HiveTest, EachDeviceRootHasItsOwnRegistryAndOpenHandlesStayOnTheirs) {
    const std::filesystem::path first = root_.path() / "first";
    const std::filesystem::path second = root_.path() / "second";
    platform::SetDeviceRoot(first);
    HKEY on_first = Create(u"Device");
    SetText(on_first, u"Name", u"first");

    platform::SetDeviceRoot(second);
    HKEY probe = nullptr;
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
    const Case cases[] = {
        {"not a database", garbage},
        {"truncated header", std::string("SQLite format 3\0", 16) + std::string(80, '\xff')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path device = root_.path() / c.what;
        std::filesystem::create_directories(device);
        const std::filesystem::path file = device / "registry.db";
        std::ofstream(file, std::ios::binary) << c.contents;
        platform::SetDeviceRoot(device);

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
        EXPECT_NE(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"V", nullptr, nullptr, data, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(size, sizeof data);
        EXPECT_NE(RegSetValueExW(HKEY_LOCAL_MACHINE, u"V", 0, REG_BINARY, data, 4), ERROR_SUCCESS);

        const auto checked = platform::registry::CheckHive();
        ASSERT_FALSE(checked.has_value());
        EXPECT_NE(checked.error().find(file.string()), std::string::npos) << checked.error();
        EXPECT_EQ(Contents(file), c.contents) << "the damaged file was changed";
    }
}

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
    for (DWORD size = 16; RegEnumValueW(shared, count, name, &size, nullptr, nullptr, nullptr,
                                        nullptr) == ERROR_SUCCESS;
         size = 16) {
        ++count;
    }
    EXPECT_EQ(count, static_cast<DWORD>(kRounds));  // V0..V19, written by every thread
}

}  // namespace
}  // namespace registry_test

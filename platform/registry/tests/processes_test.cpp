// Several processes on one device: instant visibility, concurrent writers, and writers killed at
// random moments.
#include <signal.h>
#include <sched.h>
#include <sqlite3.h>

#include <memory>
#include <random>

#include "child_process.h"
#include "platform/host/strings.h"
#include "registry_child.h"
#include "registry_fixture.h"

namespace registry_test {
namespace {

using ProcessesTest = RegistryTest;

// What registry_child stored under `name` in `key_path`, checked like the child checks it.
::testing::AssertionResult HoldsWrittenValue(HKEY key, const std::string& name) {
    // The size after the query is a byte count, so the comparison covers exactly the bytes stored.
    // Both the type and the contents must match what ExpectedData gives for the name.
    char buffer[128];
    DWORD size = sizeof buffer, type = 0;
    const std::u16string wide = platform::Utf8ToUtf16(name);
    const LONG rc =
        RegQueryValueExW(key, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (rc != ERROR_SUCCESS) {
        return ::testing::AssertionFailure() << name << ": error " << rc;
    }
    if (type != REG_BINARY || std::string(buffer, size) != ExpectedData(name)) {
        return ::testing::AssertionFailure() << name << ": wrong contents";
    }
    return ::testing::AssertionSuccess();
}

std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        } else {
            result = sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
    }
    // Runs even when the open failed, because sqlite3_open_v2 can still allocate a handle that has
    // to be released.
    sqlite3_close(db);
    return result;
}

// Works in lockstep. The parent sets Ping to n and sends n. The child, which holds Echo open
// throughout, checks Ping, stores n + 1 in Pong and echoes n, and only then does the parent read
// Pong. Neither side flushes, so each write must be visible through the other process's open
// handle straight away.
TEST_F(ProcessesTest, TwoProcessesWithOpenHandlesSeeEachOthersWritesAtOnce) {
    HKEY key = Create(u"Echo");
    ChildProcess child({"echo"});
    ASSERT_TRUE(child.started());
    for (DWORD n = 1; n <= 20; ++n) {
        ASSERT_EQ(RegSetValueExW(key, u"Ping", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4),
                  ERROR_SUCCESS);
        child.Send(std::to_string(n));
        ASSERT_EQ(child.ReadLine(), std::to_string(n)) << "the child did not see Ping = " << n;
        DWORD pong = 0, size = sizeof pong;
        ASSERT_EQ(
            RegQueryValueExW(key, u"Pong", nullptr, nullptr, reinterpret_cast<BYTE*>(&pong), &size),
            ERROR_SUCCESS);
        EXPECT_EQ(pong, n + 1);
    }
}

// Eight mixers each write 500 values and print "done 0" only when none of their calls failed.
// Afterwards all 4000 values must be present and the hive must pass the integrity check.
TEST_F(ProcessesTest, ConcurrentWritersLoseNothingAndSeeNoErrors) {
    constexpr int kProcesses = 8;
    constexpr int kValues = 500;
    // All start at once on a device without a registry yet, so they also race to create it.
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int id = 0; id < kProcesses; ++id) {
        children.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
            "mixer", std::to_string(id), std::to_string(kValues), std::to_string(kProcesses)}));
        ASSERT_TRUE(children.back()->started());
    }
    for (auto& child : children) {
        EXPECT_EQ(child->ReadLine(), "done 0");
        EXPECT_EQ(child->Wait(), 0);
    }
    HKEY shared = Open(u"Shared", KEY_READ);
    int missing = 0;
    for (int id = 0; id < kProcesses; ++id) {
        for (int i = 0; i < kValues; ++i) {
            // Names follow the child's scheme: mixer 3, value 7 is "p3-7".
            const auto held =
                HoldsWrittenValue(shared, "p" + std::to_string(id) + "-" + std::to_string(i));
            missing += held ? 0 : 1;
            EXPECT_TRUE(held);
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(IntegrityCheck(root_.path() / "registry.db"), "ok");
}

// A writer prints a name only after that value's flush has returned. So every name collected,
// including lines read after the kill, must survive all 50 kills, and the hive must stay intact
// after each one.
TEST_F(ProcessesTest, KilledWritersLeaveAnIntactHiveWithEveryFlushedValue) {
    constexpr int kKills = 50;
    std::mt19937 random(::testing::UnitTest::GetInstance()->random_seed());
    std::vector<std::string> flushed;
    HKEY key = Create(u"Crash");
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ChildProcess child({"writer", "r" + std::to_string(round)});
        ASSERT_TRUE(child.started());
        // Let it get a random number of writes done, then kill it wherever it is: between
        // writes, inside a commit, in the middle of reporting.
        const int wait_for = static_cast<int>(random() % 12);
        for (int i = 0; i < wait_for; ++i) {
            if (auto line = child.ReadLine()) {
                flushed.push_back(*line);
            }
        }
        // Yields between 0 and 1999 times, so the kill lands at varying points in the child's
        // work.
        for (int spin = static_cast<int>(random() % 2000); spin > 0; --spin) {
            sched_yield();
        }
        child.Kill();
        while (auto line = child.ReadLine()) {
            flushed.push_back(*line);
        }
        EXPECT_EQ(child.Wait(), -SIGKILL);
        // An ASSERT here stops the remaining rounds once the file is found damaged.
        ASSERT_EQ(IntegrityCheck(root_.path() / "registry.db"), "ok");
    }
    for (const std::string& name : flushed) {
        EXPECT_TRUE(HoldsWrittenValue(key, name));
    }
    // At least one flushed name must have been collected in total; otherwise the loop above
    // checked nothing.
    EXPECT_GT(flushed.size(), 0u);
}

}  // namespace
}  // namespace registry_test

// The device's programs as real processes: exit codes, the device log, and ending them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/host/device_log.h"
#include "process_table.h"
#include "recording_plugin.h"
#include "temp_root.h"

namespace handheld::daemon {
namespace {

using namespace std::chrono_literals;

// Reads the whole device log as one string; if the file cannot be opened the result is empty, so
// the find() checks fail rather than crash.
std::string DeviceLog() {
    std::ifstream in(platform::DeviceLogPath());
    return {std::istreambuf_iterator<char>(in), {}};
}

class ProcessTableTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::testing::UseBuiltPrograms(); }
    platform::testing::TempRoot root_;
};

TEST_F(ProcessTableTest, RecordsCommandLineAndExitCode) {
    ProcessTable table;
    const struct {
        std::u16string_view line;
        DWORD code;
    } cases[] = {{u"exit 0", 0}, {u"exit 7", 7}, {u"exit 300", 300}};
    for (const auto& c : cases) {
        auto started = table.Start(u"device_probe.exe", c.line, "test");
        ASSERT_TRUE(started) << started.error();
        EXPECT_GT(started->pid, 0u);
        // Start returns before the program ends, so the record has no exit code until WaitFor sees
        // one.
        EXPECT_EQ(started->exit_code, std::nullopt);
        const auto ended = table.WaitFor(started->id, 30s);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->exit_code, c.code);
        const std::string log = DeviceLog();
        const std::string pid = "[pid " + std::to_string(started->pid) + "]";
        // The log line names the program, its pid in brackets, the starter given as Start's third
        // argument, and the command line in quotes.
        EXPECT_NE(log.find("device_probe.exe " + pid + " started by test: \"" +
                           std::string(c.line.begin(), c.line.end()) + "\""),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("device_probe.exe " + pid + " exit " + std::to_string(c.code)),
                  std::string::npos)
            << log;
    }
    // Ended programs stay in List, so three runs leave three records and none running.
    EXPECT_EQ(table.List().size(), 3u);
    EXPECT_EQ(table.RunningCount(), 0u);
}

TEST_F(ProcessTableTest, AProgramThatIsNotThereIsAnErrorAndLogged) {
    ProcessTable table;
    auto started = table.Start(u"nothere.exe", u"", "test");
    ASSERT_FALSE(started);
    EXPECT_NE(started.error().find("nothere.exe"), std::string::npos);
    EXPECT_NE(DeviceLog().find("cannot start nothere.exe"), std::string::npos);
    EXPECT_TRUE(table.List().empty());
    // An id the table never gave out yields nullopt at once.
    EXPECT_EQ(table.WaitFor(12345, 1ms), std::nullopt);
}

TEST_F(ProcessTableTest, EndAllEndsRunningProgramsAndWaitsForTheirEnd) {
    ProcessTable table;
    auto held = table.Start(u"device_probe.exe", u"wait", "test");
    auto done = table.Start(u"device_probe.exe", u"exit 0", "test");
    ASSERT_TRUE(held && done);
    // Waiting for done first means the count of one below can only be held.
    ASSERT_TRUE(table.WaitFor(done->id, 30s)->exit_code);
    EXPECT_EQ(table.RunningCount(), 1u);
    EXPECT_FALSE(table.WaitIdle(1ms));
    // EndAll returns only after each end has been seen, so the counts just after it need no wait.
    table.EndAll();
    EXPECT_EQ(table.RunningCount(), 0u);
    EXPECT_TRUE(table.WaitIdle(1ms));
    EXPECT_EQ(table.Find(held->id)->exit_code, 0x80000000u + 9);  // SIGKILL
    EXPECT_EQ(table.Find(done->id)->exit_code, 0u);
}

// Counts this process's threads: Linux keeps one entry per thread under /proc/self/task.
std::size_t ThreadCount() {
    std::size_t threads = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++threads;
    }
    return threads;
}

TEST_F(ProcessTableTest, OneThreadWatchesEveryRunningProgram) {
    constexpr int kPrograms = 40;
    const std::size_t before = ThreadCount();
    ProcessTable table;
    for (int i = 0; i < kPrograms; ++i) {
        ASSERT_TRUE(table.Start(u"device_probe.exe", u"wait", "test"));
    }
    EXPECT_EQ(table.RunningCount(), static_cast<std::size_t>(kPrograms));
    // Forty running programs may add at most one thread, so the table cannot be watching with a
    // thread per program.
    EXPECT_LE(ThreadCount(), before + 1);
    table.EndAll();
    EXPECT_EQ(table.RunningCount(), 0u);
    for (const ProcessRecord& record : table.List()) {
        EXPECT_EQ(record.exit_code, 0x80000000u + 9);  // SIGKILL, each end seen
    }
}

}  // namespace
}  // namespace handheld::daemon

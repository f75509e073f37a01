// CreateProcessW, WaitForSingleObject and GetExitCodeProcess on real child processes.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "kernel_test_support.h"
#include "platform/host/clock_seam.h"
#include "platform/host/process.h"
#include "platform/host/strings.h"

namespace {

// Stored before a call so that the checks show the call wrote its own error code.
constexpr DWORD kSentinelError = 0xDEADBEEF;

using ProcessTest = kernel_test::DeviceTest;

// Matches `text` anywhere in a line, so any prefix the log writes before the message does not
// matter.
bool LogHas(const std::vector<std::string>& lines, const std::string& text) {
    return std::ranges::any_of(lines, [&](const std::string& l) { return l.find(text) != l.npos; });
}

// Exit codes come back as full 32-bit values. 256, 1000 and 70000 show that codes above 255 arrive
// whole, and "exit -1" arrives as 0xFFFFFFFF. Run waits before reading, so 259 is a real exit
// code. The test expects an unknown action to end with 99.
TEST_F(ProcessTest, ExitCodesRoundTrip) {
    const struct {
        const char16_t* command_line;
        DWORD code;
    } cases[] = {
        {u"exit 0", 0},
        {u"exit 1", 1},
        {u"exit 255", 255},
        {u"exit 256", 256},
        {u"exit 0x7FFFFFFF", 0x7FFFFFFF},
        {u"exit -1", 0xFFFFFFFF},
        // A program may end with the value that also means "still running"; the wait tells.
        {u"exit 259", STILL_ACTIVE},
        {u"exitprocess 70000", 70000},
        {u"crtexit 3", 3},
        {u"crtexit 1000", 1000},
        {u"no such action", 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.command_line));
        EXPECT_EQ(Run(c.command_line), c.code);
    }
}

// The echo action writes its whole command line to echo.txt; the quotes and the /notify switch
// must arrive unchanged. The log holds a start line with the quoted command line and an exit line
// with the code.
TEST_F(ProcessTest, TheCommandLineArrivesVerbatimAndStartAndExitAreLogged) {
    EXPECT_EQ(Run(uR"(echo /notify "WirelessModeoff")"), 0u);
    EXPECT_EQ(ReadFile("echo.txt"), R"(echo /notify "WirelessModeoff")");
    const auto lines = LogLines();
    EXPECT_TRUE(LogHas(lines, R"(kernel_child.exe: start "echo /notify "WirelessModeoff"")"));
    EXPECT_TRUE(LogHas(lines, "kernel_child.exe: exit 0"));
    EXPECT_EQ(Run(u"exit 42"), 42u);
    EXPECT_TRUE(LogHas(LogLines(), "kernel_child.exe: exit 42"));

    // No application name: the first word of the command line names the program.
    PROCESS_INFORMATION info{};
    // The quoted first word names the program, and the spaces after it are dropped. The spaces
    // between later words are kept, so the file reads "echo two  spaces" with two spaces.
    std::u16string line = u"  \"kernel_child.exe\"   echo two  spaces";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    Close(info);
    EXPECT_EQ(ReadFile("echo.txt"), "echo two  spaces");
}

TEST_F(ProcessTest, WinMainGetsTheProgramInstanceAndShowFlag) {
    EXPECT_EQ(Run(u"startup"), 0u);
    // resources found, no previous instance, SW_SHOW, the instance is GetModuleHandleW(nullptr)
    EXPECT_EQ(ReadFile("startup.txt"), "1 1 5 1");
}

// The hang action writes "ready" to the fifo and keeps running until it is killed.
TEST_F(ProcessTest, WaitWithTimeOutOnARunningProgram) {
    kernel_test::Fifo fifo(root_.path());
    PROCESS_INFORMATION info = Start(platform::Utf8ToUtf16("hang " + fifo.path()));
    ASSERT_EQ(fifo.Read(), "ready");

    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // GetExitCodeProcess succeeds on a running program and reports STILL_ACTIVE; only the wait
    // tells this apart from a real exit with 259.
    EXPECT_EQ(code, STILL_ACTIVE);
    // With the fake clock a time-out passes at once and moves the clock by its length.
    platform::clock::SetFakeTime(1'000'000);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(info.hThread, 2500), WAIT_TIMEOUT);
    // 1,000,000 + 5000 + 2500 = 1,007,500: each timed-out wait adds its full length, and the wait
    // on the thread handle counts too.
    EXPECT_EQ(platform::clock::DeviceNowMs(), 1'007'500);
    platform::clock::ClearFakeTime();

    ASSERT_EQ(kill(static_cast<pid_t>(GetProcessId(info.hProcess)), SIGKILL), 0);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    // The thread handle is signalled together with the process.
    EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // A killed program reports 0x80000000 plus the signal number; SIGKILL is 9, giving 0x80000009,
    // which matches the logged signal 9.
    EXPECT_EQ(code, 0x80000000u + SIGKILL);
    EXPECT_TRUE(LogHas(LogLines(), "process kernel_child.exe killed by signal 9"));
    Close(info);
}

// A copy of a program in the device's Windows directory shadows the one in KERNEL_PROGRAM_DIR.
// Names match in any case, may omit .exe and may use either slash. A leading separator starts at
// the device root. Climbing out with "..", a directory, a file that is not present and an empty
// name all resolve to nothing.
TEST_F(ProcessTest, ProgramNamesResolveInTheDeviceFirstThenOnTheSearchPath) {
    namespace fs = std::filesystem;
    const fs::path built = fs::path(KERNEL_PROGRAM_DIR) / "kernel_child.exe";
    const fs::path installed = root_.path() / "Windows" / "Installed.exe";
    fs::create_directories(installed.parent_path());
    fs::copy_file(built, installed);
    fs::copy_file(built, root_.path() / "Windows" / "kernel_child.exe");

    const struct {
        const char16_t* name;
        std::optional<fs::path> expected;
    } cases[] = {
        {u"kernel_child.exe", root_.path() / "Windows" / "kernel_child.exe"},
        {u"installed.exe", installed},
        {u"INSTALLED.EXE", installed},
        {u"Installed", installed},
        {u"\\Windows\\Installed.exe", installed},
        {u"/Windows/installed.exe", installed},
        {u"kernel_module_a.dll", fs::path(KERNEL_PROGRAM_DIR) / "kernel_module_a.dll"},
        {u"missing.exe", std::nullopt},
        {u"\\Windows\\..\\..\\Windows\\Installed.exe", std::nullopt},
        {u"\\Temp\\Installed.exe", std::nullopt},
        {u"Windows", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.name));
        EXPECT_EQ(platform::ResolveProgram(c.name), c.expected);
    }
    // An installed program starts like a built one.
    PROCESS_INFORMATION info{};
    std::u16string line = u"exit 5";
    // A mixed-case device path finds the copied file, and its exit code 5 comes back as it would
    // from the built program.
    ASSERT_TRUE(CreateProcessW(u"\\Windows\\installed.exe", line.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 5u);
    Close(info);
}

// Each failing case must leave PROCESS_INFORMATION untouched. It is filled with the 0xAB byte
// pattern and compared with memcmp afterwards, so any partial write would show. CREATE_SUSPENDED
// is refused with ERROR_INVALID_PARAMETER even for a real program.
TEST_F(ProcessTest, AMissingProgramFailsWithThePlatformsErrorAndTouchesNothing) {
    const struct {
        const char16_t* application;
        const char16_t* command_line;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {u"nothere.exe", u"/register", 0, ERROR_FILE_NOT_FOUND},
        {nullptr, u"nothere.exe /register", 0, ERROR_FILE_NOT_FOUND},
        {nullptr, u"", 0, ERROR_FILE_NOT_FOUND},
        {nullptr, nullptr, 0, ERROR_FILE_NOT_FOUND},
        {u"kernel_child.exe", u"exit 0", CREATE_SUSPENDED, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.application ? platform::Utf16ToUtf8(c.application) : "(none)");
        PROCESS_INFORMATION info;
        std::memset(&info, 0xAB, sizeof info);
        const PROCESS_INFORMATION before = info;
        // CreateProcessW takes a writable command-line buffer, so each case passes a mutable copy,
        // or null when the case has none.
        std::u16string line = c.command_line ? c.command_line : u"";
        SetLastError(kSentinelError);
        EXPECT_FALSE(CreateProcessW(c.application, c.command_line ? line.data() : nullptr, nullptr,
                                    nullptr, FALSE, c.flags, nullptr, nullptr, nullptr, &info));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
    }
    // A file that is not a program.
    std::filesystem::create_directories(root_.path() / "Windows");
    // A file with a program's name but text inside must fail; the test only requires that the
    // sentinel was replaced, not by which error.
    std::ofstream(root_.path() / "Windows" / "text.exe") << "not a program";
    PROCESS_INFORMATION info{};
    SetLastError(kSentinelError);
    EXPECT_FALSE(CreateProcessW(u"text.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, &info));
    EXPECT_NE(GetLastError(), kSentinelError);
}

TEST_F(ProcessTest, HandlesAreCheckedBeforeUse) {
    // This value was returned by no call here, so every lookup of it must fail.
    const HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7777));
    DWORD code = 12345;
    SetLastError(kSentinelError);
    EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_FALSE(GetExitCodeProcess(bogus, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A failed GetExitCodeProcess leaves the caller's variable unchanged.
    EXPECT_EQ(code, 12345u);
    EXPECT_FALSE(CloseHandle(nullptr));

    PROCESS_INFORMATION info = Start(u"exit 0");
    HANDLE process = info.hProcess;
    // The thread handle is not a process handle.
    EXPECT_FALSE(GetExitCodeProcess(info.hThread, &code));
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    Close(info);
    SetLastError(kSentinelError);
    // After Close(info) the value is stale; closing it again fails with ERROR_INVALID_HANDLE
    // instead of reaching another object.
    EXPECT_FALSE(CloseHandle(process));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A watch sees starts made by its own thread while it exists, and only the innermost watch sees
// them. Code 7 reaches only the outer watch and 8 only the inner one. Nothing reports 9, started
// on another thread, or 10, started after both watches ended.
TEST_F(ProcessTest, AStartWatchSeesWhatItsThreadStartsWithAHandleOfItsOwn) {
    std::vector<platform::StartedProcess> outer_seen;
    std::vector<platform::StartedProcess> inner_seen;
    {
        const platform::ScopedProcessStartWatch outer(
            [&](platform::StartedProcess p) { outer_seen.push_back(std::move(p)); });
        EXPECT_EQ(Run(u"exit 7"), 7u);
        {
            const platform::ScopedProcessStartWatch inner(
                [&](platform::StartedProcess p) { inner_seen.push_back(std::move(p)); });
            EXPECT_EQ(Run(u"exit 8"), 8u);
        }
        // Another thread's starts are its own business.
        std::thread([&] { EXPECT_EQ(Run(u"exit 9"), 9u); }).join();
    }
    EXPECT_EQ(Run(u"exit 10"), 10u);

    ASSERT_EQ(outer_seen.size(), 1u);
    ASSERT_EQ(inner_seen.size(), 1u);
    const struct {
        platform::StartedProcess& seen;
        DWORD code;
    } cases[] = {{outer_seen[0], 7}, {inner_seen[0], 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.seen.program, u"kernel_child.exe");
        // The arguments exclude the program name: "exit 7" and "exit 8".
        EXPECT_EQ(c.seen.arguments, u"exit " + platform::Utf8ToUtf16(std::to_string(c.code)));
        EXPECT_NE(c.seen.pid, 0u);
        // The starter closed its handles; the watcher's own one still tells the end.
        DWORD code = 0;
        EXPECT_EQ(WaitForSingleObject(c.seen.process, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(GetExitCodeProcess(c.seen.process, &code));
        EXPECT_EQ(code, c.code);
        // The watcher's handle outlives the ones Run closed, and the test must close it itself.
        EXPECT_TRUE(CloseHandle(c.seen.process));
    }
}

}  // namespace

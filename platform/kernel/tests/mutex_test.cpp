// Named mutexes seen from this process and from other processes of the device.
#include <gtest/gtest.h>

#include <signal.h>

#include "kernel_test_support.h"
#include "platform/host/clock_seam.h"
#include "platform/host/strings.h"
#include "platform/sync.h"

namespace {

// Stored with SetLastError before a call, so a later GetLastError check shows that the call wrote
// its own code, ERROR_SUCCESS included, instead of leaving an earlier value in place.
constexpr DWORD kSentinelError = 0xDEADBEEF;

using MutexTest = kernel_test::DeviceTest;

// A second create of an existing name still returns a working handle but reports
// ERROR_ALREADY_EXISTS. The name stays reachable as long as any handle to it is open, whichever
// call produced that handle.
TEST_F(MutexTest, CreateOpenAndCloseInOneProcess) {
    SetLastError(kSentinelError);
    HANDLE first = CreateMutexW(nullptr, FALSE, u"_EXTAPIA_EXE_MUTEX_");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateMutexW(nullptr, FALSE, u"_EXTAPIA_EXE_MUTEX_");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, u"_EXTAPIA_EXE_MUTEX_");
    ASSERT_NE(opened, nullptr);
    // Names are case-sensitive.
    SetLastError(kSentinelError);
    // The mixed-case spelling finds nothing, and the error is ERROR_FILE_NOT_FOUND rather than an
    // invalid-name error.
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"_extapia_exe_mutex_"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
    HANDLE still = OpenMutexW(SYNCHRONIZE, FALSE, u"_EXTAPIA_EXE_MUTEX_");  // `opened` holds it
    EXPECT_NE(still, nullptr);
    EXPECT_TRUE(CloseHandle(still));
    EXPECT_TRUE(CloseHandle(opened));
}

// The name disappears with its last handle. ERROR_SUCCESS on the final create, not
// ERROR_ALREADY_EXISTS, shows that a brand-new mutex was made.
TEST_F(MutexTest, GoneWithItsLastHandle) {
    HANDLE m = CreateMutexW(nullptr, FALSE, u"short-lived");
    ASSERT_NE(m, nullptr);
    HANDLE again = OpenMutexW(SYNCHRONIZE, FALSE, u"short-lived");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_TRUE(CloseHandle(again));
    SetLastError(kSentinelError);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"short-lived"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE fresh = CreateMutexW(nullptr, FALSE, u"short-lived");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(CloseHandle(fresh));
}

// Slashes, backslashes, colons, non-ASCII characters and ".." are accepted as plain name text. The
// limit is 260 UTF-16 units: 260 'x' succeed, while 261 give ERROR_FILENAME_EXCED_RANGE and a null
// handle.
TEST_F(MutexTest, NamesTable) {
    const std::u16string longest(260, u'x');
    const std::u16string too_long(261, u'x');
    const struct {
        std::u16string name;
        DWORD error;
    } cases[] = {
        {u"with/slash\\and:colon", ERROR_SUCCESS},
        {u"spaces and \u00e9\u4e2d", ERROR_SUCCESS},
        {u"..", ERROR_SUCCESS},
        {longest, ERROR_SUCCESS},
        {too_long, ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases) {
        // The label is cut to 30 bytes of UTF-8 so the 260- and 261-character cases keep failure
        // messages readable.
        SCOPED_TRACE(platform::Utf16ToUtf8(c.name).substr(0, 30));
        SetLastError(kSentinelError);
        HANDLE m = CreateMutexW(nullptr, FALSE, c.name.c_str());
        EXPECT_EQ(GetLastError(), c.error);
        // A failed create returns no handle, so there is nothing to open or close for this case.
        if (c.error != ERROR_SUCCESS) {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        ASSERT_NE(m, nullptr);
        HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, c.name.c_str());
        EXPECT_NE(opened, nullptr);
        EXPECT_TRUE(CloseHandle(opened));
        EXPECT_TRUE(CloseHandle(m));
        // Once both handles are closed the name no longer opens, so no case leaves a mutex behind
        // for the next one.
        EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, c.name.c_str()), nullptr);
    }
    SetLastError(kSentinelError);
    // A null name is rejected with ERROR_INVALID_PARAMETER, not treated as a lookup that finds
    // nothing.
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Run starts a child and returns its exit code; the expected codes are the errors the child's own
// open or create produced. Names are shared across processes, and a mutex made by a child ends
// with that child.
TEST_F(MutexTest, VisibleFromASecondProcess) {
    HANDLE m = CreateMutexW(nullptr, FALSE, u"shared one");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Run(u"openmutex shared one"), 0u);
    EXPECT_EQ(Run(u"createmutex shared one"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_EQ(Run(u"openmutex shared one"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Run(u"createmutex shared one"), static_cast<DWORD>(ERROR_SUCCESS));
}

// The child creates the mutex, writes "0" to the fifo and keeps running. A SIGKILL, which skips
// any CloseHandle in the child, must still release its handle, so the name then fails to open.
TEST_F(MutexTest, HeldByAnotherProcessUntilItIsKilled) {
    kernel_test::Fifo fifo(root_.path());
    PROCESS_INFORMATION child =
        Start(platform::Utf8ToUtf16("holdmutex " + fifo.path() + " _EXTAPIA_EXE_MUTEX_"));
    // Reading blocks until the child reports, so the open and create below never race the child's
    // CreateMutexW.
    ASSERT_EQ(fifo.Read(), "0");  // created, ERROR_SUCCESS

    HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, u"_EXTAPIA_EXE_MUTEX_");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(CloseHandle(opened));
    HANDLE created = CreateMutexW(nullptr, FALSE, u"_EXTAPIA_EXE_MUTEX_");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(CloseHandle(created));

    ASSERT_EQ(kill(static_cast<pid_t>(child.dwProcessId), SIGKILL), 0);
    // The lookup must wait until the child has fully ended; without this wait the open could still
    // find the child's mutex.
    EXPECT_EQ(WaitForSingleObject(child.hProcess, INFINITE), WAIT_OBJECT_0);
    Close(child);
    SetLastError(kSentinelError);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"_EXTAPIA_EXE_MUTEX_"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The child owns "owned", so a zero wait times out at once. Under the fake clock set to 0, a 1500
// ms wait returns without real delay and leaves the device clock at 1500. A non-owner's release
// fails with ERROR_NOT_OWNER.
TEST_F(MutexTest, OwnershipAcrossProcessesAndThreads) {
    kernel_test::Fifo fifo(root_.path());
    PROCESS_INFORMATION child = Start(platform::Utf8ToUtf16("ownmutex " + fifo.path() + " owned"));
    ASSERT_EQ(fifo.Read(), "0");
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, u"owned");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    platform::clock::SetFakeTime(0);
    EXPECT_EQ(WaitForSingleObject(m, 1500), WAIT_TIMEOUT);
    EXPECT_EQ(platform::clock::DeviceNowMs(), 1500);
    platform::clock::ClearFakeTime();
    SetLastError(kSentinelError);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // The owner dies: the mutex is free again.
    ASSERT_EQ(kill(static_cast<pid_t>(child.dwProcessId), SIGKILL), 0);
    EXPECT_EQ(WaitForSingleObject(child.hProcess, INFINITE), WAIT_OBJECT_0);
    Close(child);
    // The test expects a plain WAIT_OBJECT_0 once the owner is killed, so the mutex is taken as
    // simply free.
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursive
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    // Two acquisitions are matched by two releases; the third release fails because this thread no
    // longer owns the mutex.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_TRUE(CloseHandle(m));
}

// With TRUE the creator owns the mutex at once, so exactly one release succeeds; a null name gives
// a mutex that no other call can open.
TEST_F(MutexTest, InitialOwnerAndAnUnnamedMutex) {
    HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_TRUE(CloseHandle(m));

    HANDLE owned = CreateMutexW(nullptr, TRUE, u"initially owned");
    ASSERT_NE(owned, nullptr);
    // Another process cannot take it while we own it.
    EXPECT_EQ(Run(u"createmutex initially owned"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(ReleaseMutex(owned));
    EXPECT_TRUE(CloseHandle(owned));
}

}  // namespace

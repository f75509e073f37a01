// Windows and the message queue: creation, attributes, positions, focus, text, sending and
// posting, timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>

#include "message_log.h"
#include "platform/host/clock_seam.h"
#include "platform/host/screen.h"
#include "platform/user.h"

using user_tests::Expected;
using user_tests::Logged;
using user_tests::MessageLog;

namespace {

// Set as the last error before a call, so a check can tell whether the call touched it.
constexpr DWORD kSentinelError = 0xDEADBEEF;
// Fills buffers before a call, so a check can see exactly which characters the call wrote.
constexpr WCHAR kSentinel = u'#';

// Points at the running fixture's log only between SetUp and TearDown. Messages sent outside a
// test are not logged.
MessageLog* current_log = nullptr;

// Window procedure of the "TestWindow" class: logs each message, then gives it the default
// handling.
LRESULT LoggingWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (current_log != nullptr) {
        current_log->Add(hwnd, message, wparam, lparam);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

class Windows : public ::testing::Test {
  protected:
    void SetUp() override {
        current_log = &log;
        // The static initializer registers the class once per process. A second RegisterClassW
        // under the same name fails with ERROR_CLASS_ALREADY_EXISTS, as CreationErrors checks with
        // a differently cased name.
        static bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = LoggingWindowProc;
            wc.lpszClassName = u"TestWindow";
            return RegisterClassW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
    }
    // Windows a test already destroyed, itself or with their parent, are skipped. The log stays
    // attached until after the destruction, so messages sent during teardown still go to a live
    // log.
    void TearDown() override {
        for (HWND h : made) {
            if (IsWindow(h)) {
                DestroyWindow(h);
            }
        }
        current_log = nullptr;
    }
    HWND Make(DWORD style, HWND parent = nullptr, int id = 0, int x = 0, int y = 0, int cx = 100,
              int cy = 50, LPCWSTR text = u"") {
        // The id passes as the menu handle, which for a child window is its control id (see
        // GetDlgCtrlID and GetDlgItem below).
        HWND h =
            CreateWindowExW(0, u"TestWindow", text, style, x, y, cx, cy, parent,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        made.push_back(h);
        return h;
    }
    MessageLog log;
    std::vector<HWND> made;
};

// A visible popup's creation sends this sequence in this order.
TEST_F(Windows, CreationAndDestructionSendTheirMessages) {
    HWND top = Make(WS_POPUP | WS_VISIBLE);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(log.Matches({{WM_CREATE},
                             {WM_SIZE, SIZE_RESTORED},
                             {WM_MOVE},
                             {WM_SHOWWINDOW, TRUE},
                             {WM_WINDOWPOSCHANGING},
                             {WM_WINDOWPOSCHANGED},
                             {WM_ACTIVATE, WA_ACTIVE},
                             {WM_SETFOCUS}}));
    // The new visible popup becomes the foreground window, the active window and the focus.
    EXPECT_EQ(GetForegroundWindow(), top);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);

    HWND child = Make(WS_CHILD | WS_VISIBLE, top, 7);
    log.Clear();
    // Clearing the log first leaves only the messages caused by the destruction.
    EXPECT_TRUE(DestroyWindow(top));
    // The parent is hidden and loses activation, then WM_DESTROY goes parent first.
    std::vector<Logged> destroys;
    // Only the order of the WM_DESTROY messages is checked; the other messages around them are not
    // compared.
    for (const auto& e : log.entries()) {
        if (e.message == WM_DESTROY) {
            destroys.push_back(e);
        }
    }
    ASSERT_EQ(destroys.size(), 2u);
    EXPECT_EQ(destroys[0].hwnd, top);
    EXPECT_EQ(destroys[1].hwnd, child);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    // With the active window gone, no focus and no active window remain.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);

    // A second destroy of the same handle fails and sets ERROR_INVALID_WINDOW_HANDLE.
    SetLastError(kSentinelError);
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// The cases are an unknown class, a child style with no parent, and a child whose parent handle is
// no window. Each must return null and set its own error.
TEST_F(Windows, CreationErrors) {
    struct Case {
        LPCWSTR window_class;
        DWORD style;
        bool with_bad_parent;
        DWORD error;
    } cases[] = {
        {u"NoSuchClass", WS_POPUP, false, ERROR_CANNOT_FIND_WND_CLASS},
        {u"TestWindow", WS_CHILD, false, ERROR_TLW_WITH_WSCHILD},
        {u"TestWindow", WS_CHILD, true, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const auto& c : cases) {
        SetLastError(kSentinelError);
        HWND bad_parent = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7777));
        EXPECT_EQ(
            CreateWindowExW(0, c.window_class, u"", c.style, 0, 0, 10, 10,
                            c.with_bad_parent ? bad_parent : nullptr, nullptr, nullptr, nullptr),
            nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"testwindow";  // class names ignore case
    SetLastError(kSentinelError);
    // The class "TestWindow" from SetUp differs only in case, so this registration fails.
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
}

// GetWindowTextW copies at most max - 1 characters plus a terminator and returns the count copied.
// With "Tarvel", max 4 writes "Tar\0" and returns 3, and max 0 writes nothing. Max 7 and 8 both
// fit all six characters.
TEST_F(Windows, TextIsBoundedByTheCallersBuffer) {
    HWND h = Make(WS_POPUP, nullptr, 0, 0, 0, 10, 10, u"Tarvel");
    struct Case {
        int max;
        int result;
        const char16_t* content;  // what the buffer holds, then sentinels (8 characters)
    } cases[] = {
        {0, 0, u"########"},  {1, 0, u"\0#######"}, {4, 3, u"Tar\0####"},
        {6, 5, u"Tarve\0##"}, {7, 6, u"Tarvel\0#"}, {8, 6, u"Tarvel\0#"},
    };
    for (const auto& c : cases) {
        std::array<WCHAR, 8> buffer;
        buffer.fill(kSentinel);
        SetLastError(kSentinelError);
        // A successful call leaves the last error at the sentinel.
        EXPECT_EQ(GetWindowTextW(h, buffer.data(), c.max), c.result) << c.max;
        EXPECT_EQ(std::u16string_view(buffer.data(), 8), std::u16string_view(c.content, 8))
            << c.max;
        EXPECT_EQ(GetLastError(), kSentinelError);
    }
    EXPECT_EQ(GetWindowTextLengthW(h), 6);
    // A null text empties the window's text.
    EXPECT_TRUE(SetWindowTextW(h, nullptr));
    EXPECT_EQ(GetWindowTextLengthW(h), 0);

    std::array<WCHAR, 4> buffer;
    buffer.fill(kSentinel);
    SetLastError(kSentinelError);
    // For a handle that is no window, the call returns 0, writes only a terminator at [0], and
    // sets ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(
        GetWindowTextW(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7777)), buffer.data(), 4), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], kSentinel);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, PositionsAndSizes) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 10, 20, 200, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, top, 5, 3, 4, 30, 40);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(child, &r));
    // The child's window rect is in screen coordinates: top at (10,20) plus offset (3,4) gives
    // (13,24), and adding 30 by 40 gives (43,64). The client rect starts at 0,0 with the same
    // size.
    EXPECT_EQ(r, (RECT{13, 24, 43, 64}));
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(r, (RECT{0, 0, 30, 40}));

    log.Clear();
    // The child moves to (5,6) inside the top window, i.e. screen (15,26), and grows to 50 by 60.
    // The rect checked below is (15,26,65,86).
    ASSERT_TRUE(MoveWindow(child, 5, 6, 50, 60, TRUE));
    EXPECT_TRUE(log.Matches(
        {{WM_WINDOWPOSCHANGING}, {WM_WINDOWPOSCHANGED}, {WM_MOVE}, {WM_SIZE, SIZE_RESTORED}}));
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r, (RECT{15, 26, 65, 86}));

    log.Clear();
    // The child is already at (5,6), so only WM_WINDOWPOSCHANGING is sent.
    ASSERT_TRUE(SetWindowPos(child, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_TRUE(log.Matches({{WM_WINDOWPOSCHANGING}}));  // nothing changed: no WM_WINDOWPOSCHANGED

    // Deferred moves take effect only at EndDeferWindowPos. The child then sits at (1,1) inside
    // the top window, i.e. screen (11,21), with size 10 by 10.
    HDWP batch = BeginDeferWindowPos(2);
    ASSERT_NE(batch, nullptr);
    batch = DeferWindowPos(batch, child, nullptr, 1, 1, 10, 10, SWP_NOZORDER);
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 15);  // nothing moves before the batch ends
    EXPECT_TRUE(EndDeferWindowPos(batch));
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r, (RECT{11, 21, 21, 31}));
    SetLastError(kSentinelError);
    // The batch handle is used up by the first EndDeferWindowPos, so a second call fails with
    // ERROR_INVALID_DWP_HANDLE.
    EXPECT_FALSE(EndDeferWindowPos(batch));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DWP_HANDLE));

    batch = BeginDeferWindowPos(1);
    SetLastError(kSentinelError);
    // A handle that is no window makes DeferWindowPos return null and set
    // ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(DeferWindowPos(batch, reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7777)), nullptr,
                             0, 0, 1, 1, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    // The screen is 240 by 320 pixels, the size the snapshot tests also read.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
}

TEST_F(Windows, ShowEnableAndFocusReportTheirPreviousState) {
    HWND top = Make(WS_POPUP | WS_VISIBLE);
    HWND a = Make(WS_CHILD | WS_VISIBLE, top, 1);
    HWND b = Make(WS_CHILD, top, 2);
    // ShowWindow returns whether the window was visible before. b was created without WS_VISIBLE,
    // so the first call returns FALSE and the next returns TRUE.
    EXPECT_FALSE(ShowWindow(b, SW_SHOW));
    EXPECT_TRUE(ShowWindow(b, SW_SHOW));
    EXPECT_TRUE(ShowWindow(b, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(b));
    ShowWindow(top, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(a));  // a hidden parent hides its children
    ShowWindow(top, SW_SHOW);

    // SetFocus returns the window that had the focus before, here top, which got it at creation.
    EXPECT_EQ(SetFocus(a), top);
    EXPECT_EQ(GetFocus(), a);
    log.Clear();
    EXPECT_FALSE(EnableWindow(a, FALSE));  // was enabled
    EXPECT_EQ(GetFocus(), nullptr);        // a disabled window keeps no focus
    // The focus is lost before WM_ENABLE arrives.
    EXPECT_TRUE(log.Matches({{WM_KILLFOCUS}, {WM_ENABLE, FALSE}}));
    EXPECT_TRUE(EnableWindow(a, TRUE));  // was disabled
    EXPECT_FALSE(EnableWindow(a, TRUE));
    EXPECT_TRUE(IsWindowEnabled(a));

    // Disabling top blocks focus for everything under it, as the check below shows.
    EnableWindow(top, FALSE);
    EXPECT_EQ(SetFocus(a), nullptr);  // nothing behind a disabled top-level window takes focus
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Windows, WindowDataAndRelations) {
    HWND top = Make(WS_POPUP);
    HWND child = Make(WS_CHILD, top, 42);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetDlgCtrlID(child), 42);
    EXPECT_EQ(GetDlgItem(top, 42), child);
    EXPECT_TRUE(IsChild(top, child));
    EXPECT_FALSE(IsChild(child, top));
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);

    // SetWindowLongPtrW returns the previous value, 0 for a new window.
    EXPECT_EQ(SetWindowLongPtrW(child, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_USERDATA), 1234);
    EXPECT_EQ(GetWindowLongW(child, GWL_STYLE) & WS_CHILD, static_cast<LONG>(WS_CHILD));
    SetLastError(kSentinelError);
    // DWLP_USER exists only for dialog windows, so a plain window returns 0 with
    // ERROR_INVALID_INDEX.
    EXPECT_EQ(GetWindowLongPtrW(child, DWLP_USER), 0);  // not a dialog
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

    SetLastError(kSentinelError);
    // A missing control id returns null with ERROR_CONTROL_ID_NOT_FOUND.
    EXPECT_EQ(GetDlgItem(top, 43), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    std::array<WCHAR, 4> buffer;
    buffer.fill(kSentinel);
    // For a missing control, GetDlgItemTextW returns 0 and writes only the terminator at [0].
    EXPECT_EQ(GetDlgItemTextW(top, 43, buffer.data(), 4), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], kSentinel);
}

// A window procedure that sends itself a message while handling one.
LRESULT ReentrantProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) {
        // Each nested SendMessageW runs to completion before the outer call adds 1, so wparam n
        // gives n + 1. For example, 5 recurses down to 0 and returns 6.
        return wparam == 0 ? 1 : 1 + SendMessageW(hwnd, WM_USER, wparam - 1, 0);
    }
    if (message == WM_USER + 1) {
        DestroyWindow(hwnd);  // destroying itself in the middle of a message
        // The return value still reaches the caller even though the window is gone.
        return 7;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(Windows, SendMessageIsSynchronousAndReentrant) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ReentrantProc;
    wc.lpszClassName = u"Reentrant";
    // A static atom registers the class once per process; a second RegisterClassW would fail. This
    // window is not added to `made`, because WM_USER + 1 destroys it.
    static ATOM atom = RegisterClassW(&wc);
    ASSERT_NE(atom, 0);
    HWND h = CreateWindowExW(0, u"Reentrant", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr);
    EXPECT_EQ(SendMessageW(h, WM_USER, 5, 0), 6);
    EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 7);
    EXPECT_FALSE(IsWindow(h));
    SetLastError(kSentinelError);
    // Sending to a destroyed window returns 0 and sets ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Retrieval order is posted messages in posting order, then WM_PAINT, then due timers.
TEST_F(Windows, QueueOrderPostedBeforePaintBeforeTimers) {
    platform::clock::SetFakeTime(1'000'000);
    HWND h = Make(WS_POPUP | WS_VISIBLE);
    MSG msg{};
    // Drains the messages left from creation, so only the ones posted below are in the queue.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
    // For a timer on a window, SetTimer returns the id given, 9.
    ASSERT_EQ(SetTimer(h, 9, 1000, nullptr), 9u);
    InvalidateRect(h, nullptr, TRUE);
    PostMessageW(h, WM_USER, 1, 2);
    PostMessageW(h, WM_USER, 3, 4);

    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(msg.wParam, 1u);
    // PM_NOREMOVE leaves the second posted message in the queue, so the next PM_REMOVE returns it.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    // After this dispatch the test expects no further WM_PAINT in the queue.
    DispatchMessageW(&msg);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // the timer is not due yet

    // The timer period is 1000 ms: 999 ms is not enough, and one more ms makes it due.
    platform::clock::AdvanceFakeTime(999);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    platform::clock::AdvanceFakeTime(1);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // next one a period later
    platform::clock::AdvanceFakeTime(5000);                      // late: fires once, not five times
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    // KillTimer succeeds once and then reports FALSE for the same id. No WM_TIMER arrives after
    // it.
    EXPECT_TRUE(KillTimer(h, 9));
    EXPECT_FALSE(KillTimer(h, 9));
    platform::clock::AdvanceFakeTime(5000);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    // GetMessageW returns FALSE for WM_QUIT and puts the exit code 3 in wParam.
    PostQuitMessage(3);
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // Reached only if no ASSERT failed first; clearing puts later tests back on the real clock.
    platform::clock::ClearFakeTime();
}

TEST_F(Windows, GetMessageWaitsForTimersOnTheFakeClockWithoutSleeping) {
    platform::clock::SetFakeTime(5'000'000);
    HWND h = Make(WS_POPUP);
    // GetTickCount follows the fake clock, so the difference below measures fake time.
    const DWORD start = GetTickCount();
    SetTimer(h, 1, 60000, nullptr);
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    // With only a timer pending, GetMessageW moves the fake clock straight to its due time:
    // exactly 60000 ms later, with no real sleep.
    EXPECT_EQ(GetTickCount() - start, 60000u);
    platform::clock::ClearFakeTime();
}

TEST_F(Windows, MessagesPostedFromAnotherThreadArrive) {
    HWND h = Make(WS_POPUP);
    // GetMessageW blocks until the message posted from the other thread arrives. The join comes
    // after that, so the thread has finished before the checks.
    std::thread poster([h] { PostMessageW(h, WM_USER + 5, 1, 2); });
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    poster.join();
    EXPECT_EQ(msg.message, WM_USER + 5u);
    EXPECT_EQ(msg.hwnd, h);
}

TEST_F(Windows, DialogUnitsMapWithBaseUnitsSixByThirteen) {
    // The base units are 6 pixels across and 13 down, which mapping divides by 4 and 8. For
    // example, 4 dialog units across give 6 pixels.
    EXPECT_EQ(LOWORD(GetDialogBaseUnits()), 6);
    EXPECT_EQ(HIWORD(GetDialogBaseUnits()), 13);
    SetLastError(kSentinelError);
    RECT r{0, 0, 4, 8};
    HWND plain = Make(WS_POPUP);
    // Mapping fails on a window that is not a dialog and leaves the rect as it was.
    EXPECT_FALSE(MapDialogRect(plain, &r));  // only dialogs map dialog units
    EXPECT_EQ(r, (RECT{0, 0, 4, 8}));
}

}  // namespace

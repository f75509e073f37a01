// A device program for the display's tests: a window with a drop-down combo box and a list box,
// shown on the device's screen, that says what a person picked in a line of text under them.
//
//   101 combo box   Red, Green, Blue, Violet
//   102 list box    One, Two, Three
//   103 static      "Picked: none", then "Colour: Blue" / "Number: Two" after each pick
//   IDOK button     "Done" ends the program with exit code 0
#include <string>

#include "platform/host/display_link.h"
#include "platform/user.h"
#include "platform/host/winmain.h"

namespace {

// These ids go into each child's HMENU slot in Child and come back as LOWORD(wparam) in ProbeProc;
// kColours also decides in SayPicked which message family is used.
constexpr int kColours = 101;
constexpr int kNumbers = 102;
constexpr int kPicked = 103;

// Asks the control for the item's length first, makes room for length + 1 so the control can write
// its terminating null, then cuts the string back to length; for "Blue" that is a 5-unit buffer
// trimmed to 4. A negative length, as for an index the control rejects, gives an empty string.
std::u16string ItemText(HWND control, UINT get_length, UINT get_text, int index) {
    const LRESULT length = SendMessageW(control, get_length, static_cast<WPARAM>(index), 0);
    if (length < 0) {
        return {};
    }
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    SendMessageW(control, get_text, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void SayPicked(HWND window, int id) {
    HWND control = GetDlgItem(window, id);
    // Any id other than kColours is read as a list box, so callers must pass only the two ids
    // checked in ProbeProc.
    const bool combo = id == kColours;
    const auto index =
        static_cast<int>(SendMessageW(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
    const std::u16string text = combo ? ItemText(control, CB_GETLBTEXTLEN, CB_GETLBTEXT, index)
                                      : ItemText(control, LB_GETTEXTLEN, LB_GETTEXT, index);
    const std::u16string line = (combo ? u"Colour: " : u"Number: ") + text;
    SetDlgItemTextW(window, kPicked, line.c_str());
}

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wparam);
            const WORD code = HIWORD(wparam);
            // Both controls send other notification codes too; only a selection change rewrites
            // the line.
            if ((id == kColours && code == CBN_SELCHANGE) ||
                (id == kNumbers && code == LBN_SELCHANGE)) {
                SayPicked(hwnd, id);
            } else if (id == IDOK) {
                // DestroyWindow leads to WM_DESTROY below, whose PostQuitMessage(0) ends the loop
                // in WinMain with exit code 0.
                DestroyWindow(hwnd);
            }
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

HWND Child(HWND parent, LPCWSTR window_class, LPCWSTR text, DWORD style, int id, RECT r) {
    // RECT holds corners while CreateWindowExW wants position and size: {64, 6, 200, 26} becomes x
    // 64, y 6, width 136, height 20. The id travels as the child's menu handle, which for a child
    // window is its control id.
    return CreateWindowExW(0, window_class, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    platform::user::ConnectDisplayLink();
    WNDCLASSW wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = instance;
    wc.lpszClassName = u"PickProbe";
    // 2 and 3 keep a failed registration and a failed window apart from the 0 that Done gives.
    if (RegisterClassW(&wc) == 0) {
        return 2;
    }
    HWND window = CreateWindowExW(0, u"PickProbe", u"Pick probe", WS_POPUP | WS_VISIBLE, 0, 26, 240,
                                  268, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 3;
    }
    Child(window, u"STATIC", u"Colour", 0, 100, {8, 8, 60, 24});
    HWND colours =
        Child(window, u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_TABSTOP, kColours, {64, 6, 200, 26});
    for (LPCWSTR colour : {u"Red", u"Green", u"Blue", u"Violet"}) {
        SendMessageW(colours, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
    }
    // LBS_NOTIFY is what makes the list box send LBN_SELCHANGE; without it picks in the list never
    // reach ProbeProc.
    HWND numbers = Child(window, u"LISTBOX", u"", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, kNumbers,
                         {8, 40, 120, 90});
    for (LPCWSTR number : {u"One", u"Two", u"Three"}) {
        SendMessageW(numbers, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(number));
    }
    Child(window, u"STATIC", u"Picked: none", 0, kPicked, {8, 100, 232, 120});
    Child(window, u"BUTTON", u"Done", BS_PUSHBUTTON | WS_TABSTOP, IDOK, {8, 130, 68, 152});
    SetForegroundWindow(window);
    MSG msg;
    // GetMessageW returns 0 on WM_QUIT and -1 on error, and either ends the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

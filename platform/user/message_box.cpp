// MessageBoxW: a modal dialog of the window system with an icon, the text and buttons.
#include <algorithm>
#include <string_view>
#include <vector>

#include "../gdi/gdi_internal.h"
#include "device_windows.h"
#include "dialog.h"

namespace platform::user {
namespace {

// Labels view string literals, so they outlive the dialog.
struct Button {
    int id;
    std::u16string_view label;
};

// Returns the buttons for the MB_TYPEMASK part of type, in display order. Any other value gives
// none, and MessageBoxW then fails with ERROR_INVALID_PARAMETER.
std::vector<Button> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            return {{IDOK, u"OK"}};
        case MB_OKCANCEL:
            return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
        case MB_YESNO:
            return {{IDYES, u"Yes"}, {IDNO, u"No"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
        default:
            return {};
    }
}

// The lines a message box's text takes in the system font, broken at blanks as its static
// control breaks it in `width` dialog units.
int LineCount(std::u16string_view text, short width) {
    const RECT pixels = DialogUnitsToPixels(RECT{0, 0, width, 0});
    return static_cast<int>(
        gdi::BreakLines(text, pixels.right, DT_WORDBREAK | DT_NOPREFIX, gdi::MetricsOf(nullptr))
            .size());
}

constexpr int kIconId = 20;  // the ids the platform gives a message box's icon and text
// MessageBoxProc ignores commands carrying these two ids, so only buttons end the box.
constexpr int kTextId = 0xFFFF;

// Dialog units; the screen is 160 units wide.
constexpr short kWidth = 152;
constexpr short kMargin = 6;
constexpr short kIconSize = 21;
constexpr short kLineHeight = 8;
constexpr short kButtonWidth = 40;
constexpr short kButtonHeight = 14;
constexpr short kButtonGap = 4;

// Builds the layout top to bottom: an optional icon with the text beside it, then one row of
// centred buttons under the taller of the two. With an icon, the text starts at 6+21+6 = 33 and is
// 152-33-6 = 113 units wide. Without one, it starts at 6 and is 140 wide.
DialogTemplate Layout(std::u16string_view text, std::u16string_view caption, UINT type,
                      const std::vector<Button>& buttons, int default_index) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME | DS_CENTER | DS_SETFOREGROUND;
    t.title = caption;
    const bool icon = (type & MB_ICONMASK) != 0;
    const short text_x = icon ? kMargin + kIconSize + kMargin : kMargin;
    const short text_width = static_cast<short>(kWidth - text_x - kMargin);
    // At most 24 lines (192 units) are reserved; the text control grows no taller.
    const short text_height =
        static_cast<short>(std::min(LineCount(text, text_width), 24) * kLineHeight);
    // Empty text still reserves one line, or the icon's height when there is an icon.
    const short body = std::max<short>(text_height, icon ? kIconSize : kLineHeight);
    if (icon) {
        t.items.push_back({.style = WS_VISIBLE | SS_ICON,
                           .x = kMargin,
                           .y = kMargin,
                           .cx = kIconSize,
                           .cy = kIconSize,
                           .id = kIconId,
                           .window_class = {.ordinal = 0x82, .is_ordinal = true}});
    }
    t.items.push_back({.style = WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX,
                       .x = text_x,
                       .y = kMargin,
                       .cx = text_width,
                       .cy = text_height,
                       .id = kTextId,
                       .window_class = {.ordinal = 0x82, .is_ordinal = true},
                       .title = {.text = std::u16string(text)}});
    const short buttons_y = kMargin + body + kMargin;
    const auto count = static_cast<short>(buttons.size());
    // Centres the row of buttons. Three buttons take 3*40+2*4 = 128 units, so they start at
    // (152-128)/2 = 12, 56 and 100; a single button starts at 56.
    short x = static_cast<short>((kWidth - (count * kButtonWidth + (count - 1) * kButtonGap)) / 2);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        DWORD style = WS_VISIBLE | WS_TABSTOP |
                      (static_cast<int>(i) == default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // The first button starts the group used for keyboard navigation among the buttons.
        if (i == 0) {
            style |= WS_GROUP;
        }
        t.items.push_back({.style = style,
                           .x = x,
                           .y = buttons_y,
                           .cx = kButtonWidth,
                           .cy = kButtonHeight,
                           .id = static_cast<DWORD>(buttons[i].id),
                           .window_class = {.ordinal = 0x80, .is_ordinal = true},
                           .title = {.text = std::u16string(buttons[i].label)}});
        x = static_cast<short>(x + kButtonWidth + kButtonGap);
    }
    t.cx = kWidth;
    // One line of text without an icon puts the buttons at 6+8+6 = 20 and makes the box 20+14+6 =
    // 40 units tall.
    t.cy = static_cast<short>(buttons_y + kButtonHeight + kMargin);
    return t;
}

// Passed by pointer as the WM_INITDIALOG lParam. It lives on MessageBoxW's stack until the modal
// loop ends.
struct BoxSetup {
    UINT type;
    int default_id;
};

INT_PTR MessageBoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto* setup = reinterpret_cast<const BoxSetup*>(lparam);
            // The type is kept in DWLP_USER so WM_COMMAND can read it without the pointer.
            SetWindowLongPtrW(box, DWLP_USER, static_cast<LONG_PTR>(setup->type));
            SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(setup->default_id), 0);
            SetFocus(GetDlgItem(box, setup->default_id));
            // Returning FALSE after SetFocus follows the dialog convention that the focus has
            // already been placed.
            return FALSE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wparam);
            const auto type = static_cast<UINT>(GetWindowLongPtrW(box, DWLP_USER));
            if (id == IDCANCEL && GetDlgItem(box, IDCANCEL) == nullptr) {
                // Escape or a close request: an OK-only box answers OK; a box that must be
                // answered (Yes/No) stays.
                if ((type & MB_TYPEMASK) == MB_OK) {
                    EndDialog(box, IDOK);
                }
                return TRUE;
            }
            // Other commands end the box only when the id belongs to one of its own buttons, and
            // the result is that id. IDCANCEL in a Yes/No box has no Cancel button, so it is
            // handled above and the box stays open.
            if (id != kTextId && id != kIconId && GetDlgItem(box, id) != nullptr) {
                EndDialog(box, id);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace
}  // namespace platform::user

using namespace platform::user;

// Returns the id of the pressed button, or 0 on failure.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::vector<Button> buttons = ButtonsOf(type);
    if (buttons.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    owner = LocalOwner(owner);
    if (owner != nullptr && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The MB_DEFMASK bits give a zero-based index, clamped to the last button. MB_DEFBUTTON2 picks
    // the second button, while MB_DEFBUTTON3 on an OK box falls back to its only button.
    const int default_index = std::min<int>(static_cast<int>((type & MB_DEFMASK) >> 8),
                                            static_cast<int>(buttons.size()) - 1);
    const std::u16string_view body = text != nullptr ? text : u"";
    const DialogTemplate t =
        Layout(body, caption != nullptr ? caption : u"Error", type, buttons, default_index);
    BoxSetup setup{type, buttons[static_cast<std::size_t>(default_index)].id};
    HWND box = CreateDialogFromTemplate(nullptr, t, owner, MessageBoxProc,
                                        reinterpret_cast<LPARAM>(&setup), true, 0);
    Window* w = Find(box);
    if (w == nullptr) {
        return 0;
    }
    // Marks the dialog as a message box, which QueueInput's Answer events require, and records its
    // text and icon.
    DialogInfo& info = DialogOf(*w);
    info.message_box = true;
    info.message = body;
    info.icon = type & MB_ICONMASK;
    const INT_PTR result = RunModalLoop(box);
    // A negative loop result is reported as 0.
    return result < 0 ? 0 : static_cast<int>(result);
}

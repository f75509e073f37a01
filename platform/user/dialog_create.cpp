// Building a dialog from its template.
#include "device_windows.h"
#include "dialog.h"

namespace platform::user {
namespace {

// A window-name argument for an ordinal title: 0xFFFF followed by the id, as the platform passes
// it to the control.
struct Title {
    // The string owns the characters, so get() stays valid while the Title lives, which spans the
    // CreateWindowExW call.
    std::u16string text;
    LPCWSTR get() const { return text.c_str(); }
};

Title TitleOf(const NameOrOrdinal& title) {
    if (title.is_ordinal) {
        // Ordinal 101 becomes the two characters 0xFFFF and 101.
        return {std::u16string{char16_t{0xFFFF}, static_cast<char16_t>(title.ordinal)}};
    }
    return {title.text};
}

std::u16string ClassOf(const NameOrOrdinal& window_class) {
    // An ordinal class is looked up by number; an empty name leads the item loop to skip the
    // control as a failed creation.
    return window_class.is_ordinal ? PredefinedClassName(window_class.ordinal) : window_class.text;
}

}  // namespace

DialogInfo& DialogOf(Window& window) {
    if (!window.dialog) {
        window.dialog = std::make_unique<DialogInfo>();
    }
    return *window.dialog;
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc,
                              LPARAM param, bool modal, int template_id) {
    const bool child = (t.style & WS_CHILD) != 0;
    if (!child) {
        // Only top-level dialogs go through LocalOwner, which drops another program's window to no
        // owner.
        owner = LocalOwner(owner);
    }
    // Any owner left must be a live window.
    if (owner != nullptr && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (!child && owner != nullptr) {
        // A top-level dialog is owned by the owner's top-level window, never by a child.
        owner = TopLevelOf(owner);
    }
    std::u16string class_name = u"#32770";
    // Only a named dialog class replaces the default "#32770".
    if (!t.window_class.text.empty()) {
        class_name = t.window_class.text;
    }

    RECT r = DialogUnitsToPixels({t.x, t.y, t.x + t.cx, t.y + t.cy});
    if (!child) {
        if (t.style & DS_CENTER) {
            const int w = Width(r);
            const int h = Height(r);
            // On a 1024x768 screen a 300x200 dialog gets left 362 and top 284.
            r.left = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
            r.top = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
            r.right = r.left + w;
            r.bottom = r.top + h;
        } else if (Window* o = Find(owner); o != nullptr && (t.style & DS_ABSALIGN) == 0) {
            const POINT origin = ClientOrigin(*o);
            r.left += origin.x;
            r.right += origin.x;
            r.top += origin.y;
            r.bottom += origin.y;
        }
    }

    bool owner_disabled = false;
    // An owner that was already disabled stays so, and give_back then leaves it alone.
    if (modal && owner != nullptr && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        owner_disabled = true;
    }
    // Every failure path calls this, so the owner is enabled again only if this call disabled it.
    auto give_back = [&] {
        if (owner_disabled && IsWindow(owner)) {
            EnableWindow(owner, TRUE);
        }
    };

    HWND hwnd = CreateWindowExW(t.ex_style, class_name.c_str(), t.title.c_str(),
                                t.style & ~WS_VISIBLE, r.left, r.top, Width(r), Height(r), owner,
                                nullptr, instance, reinterpret_cast<LPVOID>(param));
    Window* w = Find(hwnd);
    if (w == nullptr) {
        give_back();
        return nullptr;
    }
    DialogInfo& info = DialogOf(*w);
    info.owner_disabled = owner_disabled;
    info.template_id = template_id;
    info.proc = proc;
    if (t.style & DS_SETFONT) {
        info.font = CreateDialogFont(t);
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(info.font), 0);
    }

    for (const DialogItem& item : t.items) {
        // Creating a control runs code that may destroy the dialog, so each item first checks that
        // it still exists.
        if (!IsWindow(hwnd)) {
            give_back();
            return nullptr;
        }
        const std::u16string item_class = ClassOf(item.window_class);
        const Title title = TitleOf(item.title);
        const RECT cr = DialogUnitsToPixels({item.x, item.y, item.x + item.cx, item.y + item.cy});
        HWND control =
            item_class.empty()
                ? nullptr
                : CreateWindowExW(
                      item.ex_style | WS_EX_NOPARENTNOTIFY, item_class.c_str(), title.get(),
                      item.style | WS_CHILD, cr.left, cr.top, Width(cr), Height(cr), hwnd,
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                      item.data.empty() ? nullptr : const_cast<std::byte*>(item.data.data()));
        if (control == nullptr) {
            // With DS_NOFAILCREATE a control that cannot be made is left out and the dialog goes
            // on.
            if (t.style & DS_NOFAILCREATE) {
                continue;
            }
            // Keep the owner's state as it was before the dialog.
            info.owner_disabled = false;
            // The dialog is destroyed before give_back enables the owner again.
            DestroyWindow(hwnd);
            give_back();
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (info.font != nullptr) {
            // FALSE asks for no repaint.
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(info.font), FALSE);
        }
        // When several controls report DLGC_DEFPUSHBUTTON, the last one wins; ids 1 then 2 leave
        // default_id 2.
        if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
            info.default_id = static_cast<int>(item.id);
        }
    }

    // The first tab stop goes to WM_INITDIALOG as wparam.
    HWND focus = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    const LRESULT wants_focus =
        SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    // The dialog procedure may destroy the dialog during WM_INITDIALOG; then the result is null.
    if (!IsWindow(hwnd)) {
        give_back();
        return nullptr;
    }
    // A nonzero answer asks for the default focus, which a hidden DS_CONTROL dialog does not take.
    if (wants_focus && (!(t.style & DS_CONTROL) || (t.style & WS_VISIBLE))) {
        // WM_INITDIALOG may have changed which controls can take the focus.
        focus = GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (focus != nullptr) {
            if (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
                // A control reporting DLGC_HASSETSEL gets its whole text selected: from 0 to -1.
                SendMessageW(focus, EM_SETSEL, 0, -1);
            }
            SetFocus(focus);
        } else if (!child) {
            SetFocus(hwnd);
        }
    }
    // The dialog is shown only if the template asked for it and WM_INITDIALOG has not already
    // shown it.
    if (IsWindow(hwnd) && (t.style & WS_VISIBLE) && !(w->style & WS_VISIBLE)) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

}  // namespace platform::user

// Working with a dialog's controls by id.
#include <charconv>
#include <string>

#include "window.h"

using namespace platform::user;

// Searches only the dialog's direct children, in list order, and returns the first whose id
// matches in its low 16 bits, so -1 and a template id of 0xFFFF both become 0xFFFF and match. When
// no child matches it sets ERROR_CONTROL_ID_NOT_FOUND and returns null.
HWND GetDlgItem(HWND dialog, int id) {
    Window* d = FindOrFail(dialog);
    if (d == nullptr) {
        return nullptr;
    }
    for (HWND child : d->children) {
        Window* c = Find(child);
        // Control ids are 16-bit: IDC_STATIC (-1) names the 0xFFFF of a template.
        if (c != nullptr && static_cast<WORD>(c->id) == static_cast<WORD>(id)) {
            return child;
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

// A window without a parent reports 0, the same answer an unknown handle gets.
int GetDlgCtrlID(HWND hwnd) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr || w->parent == nullptr) {
        return 0;
    }
    return static_cast<int>(w->id);
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SetWindowTextW(control, text) : FALSE;
}

// When the control is missing, the buffer is still set to an empty string if it has room, so a
// caller never reads what was left in it before.
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int max) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        if (buffer != nullptr && max > 0) {
            buffer[0] = 0;
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, buffer, max));
}

// With is_signed the bits are read as an int, so 0xFFFFFFFF is written as "-1". The digits are
// ASCII, so widening each char into the u16string copies them exactly.
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
    const std::string digits =
        is_signed ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    const std::u16string text(digits.begin(), digits.end());
    return SetDlgItemTextW(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
    if (translated != nullptr) {
        *translated = FALSE;
    }
    WCHAR buffer[64];
    const UINT n = GetDlgItemTextW(dialog, id, buffer, 64);
    std::string text;
    for (UINT i = 0; i < n; ++i) {
        // Any character outside ASCII fails the whole parse: the result is 0 and translated stays
        // FALSE.
        if (buffer[i] > 0x7F) {
            return 0;
        }
        text.push_back(static_cast<char>(buffer[i]));
    }
    // Leading and trailing blanks are allowed around the number.
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    // Empty text, or text that is only blanks, fails the same way.
    if (first == std::string::npos) {
        return 0;
    }
    text = text.substr(first, last - first + 1);
    if (is_signed) {
        long long value = 0;
        // from_chars has to use up the whole trimmed text and accepts no leading '+', so "12a" and
        // "+5" fail. The range check keeps the value within int, so "-1" returns 0xFFFFFFFF.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || value < INT32_MIN ||
            value > INT32_MAX) {
            return 0;
        }
        if (translated != nullptr) {
            *translated = TRUE;
        }
        return static_cast<UINT>(static_cast<int>(value));
    }
    unsigned long long value = 0;
    // Unsigned parsing rejects a minus sign, so "-1" fails here; so does anything above
    // 4294967295.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > UINT32_MAX) {
        return 0;
    }
    if (translated != nullptr) {
        *translated = TRUE;
    }
    return static_cast<UINT>(value);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SendMessageW(control, message, wparam, lparam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        return FALSE;
    }
    SendMessageW(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id) {
    Window* d = FindOrFail(dialog);
    if (d == nullptr) {
        return FALSE;
    }
    // Loops over a copy of the child list, so a control whose BM_SETCHECK handler changes the list
    // cannot break the loop.
    for (HWND child : std::vector<HWND>(d->children)) {
        Window* c = Find(child);
        if (c == nullptr) {
            continue;
        }
        const int id = static_cast<int>(c->id);
        // Ids are compared as full ints here, with no 16-bit truncation. Every control in the
        // range is set to checked or unchecked, and controls outside it are left alone.
        if (id >= first_id && id <= last_id) {
            SendMessageW(child, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}

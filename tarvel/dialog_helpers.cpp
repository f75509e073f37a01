/*
 * Implements the shared page helpers: page setup, modal dialog running, the header font and its
 * drawing, control show and check wrappers, screen orientation, relayout from a dialog template,
 * picture freeing, text length and number parsing, and reading the device's own phone number
 * through TAPI. RelayoutDialog reads the DLGTEMPLATE resource with TemplateWalk, queues a new
 * position for each control in one deferred-position batch, and puts template texts and pictures
 * back through ReloadImage. Pictures set by ReloadImage belong to the page and are freed by
 * FreePictures. The header font is the only state kept between calls, made once by GetHeaderFont.
 */
#include "dialog_helpers.h"

#include <cstdlib>
#include <cstring>

#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/strings.h"
#include "platform/tapi.h"
#include "tarvel.h"

namespace {

// The header font: made once, kept until the program ends.
HFONT HeaderFont = nullptr;

// Word values inside the template: the marker that says an ordinal follows, and the predefined
// class atoms for button, static, list box and combo box.
constexpr WORD kOrdinalMarker = 0xFFFF;
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kListBoxClass = 0x0083;
constexpr WORD kComboBoxClass = 0x0085;

// Walks a dialog template in its resource, never past the resource's end.
class TemplateWalk {
  public:
    // `size` is the resource's byte count; every read is checked against it, so the walk never
    // touches bytes beyond `bytes + size`.
    TemplateWalk(const BYTE* bytes, DWORD size) : bytes_(bytes), size_(size) {}

    // Becomes false on the first read that would pass the end and stays false; each later read
    // then returns a zero value, so callers check Ok() once after a group of reads.
    bool Ok() const { return ok_; }

    WORD Word() { return Read<WORD>(); }
    DWORD Dword() { return Read<DWORD>(); }
    short Short() { return Read<short>(); }

    // A menu, class or title field: the ordinal after the 0xFFFF marker (and `text` null), or a
    // terminated text in place (and `ordinal` 0). An empty text counts as text.
    struct Field {
        WORD ordinal = 0;
        LPCWSTR text = nullptr;
    };
    // Peek reads without moving; at the very end of the resource it fails the walk, so the text
    // branch then returns null as well.
    Field ReadField() {
        Field field;
        if (Peek() == kOrdinalMarker) {
            Word();
            field.ordinal = Word();
            return field;
        }
        field.text = ReadText();
        return field;
    }

    // A terminated UTF-16 text in place; null (and the walk failed) when it runs off the end.
    LPCWSTR ReadText() {
        // The loop reads one WCHAR at a time up to and including the terminator. A failed Word()
        // returns 0, which also ends the loop, and `ok_` tells the two cases apart.
        const std::size_t start = offset_;
        while (ok_ && Word() != 0) {
        }
        // The text is handed out in place as an LPCWSTR, so it must also start on a WCHAR boundary
        // in memory.
        if (!ok_ || reinterpret_cast<std::uintptr_t>(bytes_ + start) % alignof(WCHAR) != 0) {
            ok_ = false;
            return nullptr;
        }
        return reinterpret_cast<LPCWSTR>(bytes_ + start);
    }

    void Skip(std::size_t count) {
        // `offset_` never passes `size_`, so `size_ - offset_` cannot wrap, and comparing it with
        // `count` avoids the overflow that `offset_ + count` could have.
        if (!ok_ || size_ - offset_ < count) {
            ok_ = false;
            return;
        }
        offset_ += count;
    }

    // Pads from the template's start, not from the address: at offset 18, (4 - 2) % 4 = 2 bytes
    // are skipped; at offset 20, (4 - 0) % 4 = 0.
    void AlignTo4() { Skip((4 - offset_ % 4) % 4); }

  private:
    // Reads the next word and puts the offset back, so the same word is read again by whoever
    // comes next.
    WORD Peek() {
        const std::size_t at = offset_;
        const WORD word = Word();
        offset_ = at;
        return word;
    }

    template <typename T>
    T Read() {
        // memcpy copies the bytes, so a WORD or DWORD at an odd offset is read without an
        // unaligned access.
        T value{};
        if (!ok_ || size_ - offset_ < sizeof(T)) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, bytes_ + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }

    const BYTE* bytes_;
    std::size_t size_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

// Puts the picture `resource` of `instance` back into a picture static and frees the one it
// replaces, which belonged to the page.
void ReloadImage(HINSTANCE instance, HWND control, bool icon, WORD resource) {
    // STM_SETIMAGE returns the picture the control held before. The check against `image` keeps a
    // just-loaded handle from being freed when the load returned the one already shown.
    if (icon) {
        HICON image = LoadIconW(instance, MAKEINTRESOURCEW(resource));
        auto previous = reinterpret_cast<HICON>(
            SendMessageW(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(image)));
        if (previous != nullptr && previous != image) {
            DestroyIcon(previous);
        }
        return;
    }
    HBITMAP image = LoadBitmapW(instance, MAKEINTRESOURCEW(resource));
    auto previous = reinterpret_cast<HBITMAP>(
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)));
    if (previous != nullptr && previous != image) {
        DeleteObject(previous);
    }
}

// TRUE when the text of at most `units` units (terminated or not) is `expected`.
bool SameText(LPCWSTR text, std::size_t units, LPCWSTR expected) {
    // At most `units` characters of `text` are read. Example with "Cellular Line" (13 characters):
    // units 14 stops at the terminator and units 13 at the limit, both with expected[13] == 0, so
    // both are true; "Cellular Line2" reaches '2' against the terminator and is false.
    std::size_t i = 0;
    for (; i < units && text[i] != 0; ++i) {
        if (text[i] != expected[i] || expected[i] == 0) {
            return false;
        }
    }
    return expected[i] == 0;
}

}  // namespace

// SHCMBF_HMENU makes `menu` a MENU resource id of ModuleInstance. SHCMBF_HIDESIPBUTTON leaves the
// input-panel button off the bar.
void InitPage(HWND page, DWORD flags, int menu) {
    SHINITDLGINFO init = {};
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = page;
    init.dwFlags = flags;
    SHInitDialog(&init);

    SHMENUBARINFO bar = {};
    bar.cbSize = sizeof(bar);
    bar.hwndParent = page;
    bar.dwFlags = SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON;
    bar.nToolBarId = static_cast<UINT>(menu);
    bar.hInstRes = ModuleInstance;
    SHCreateMenuBar(&bar);
}

INT_PTR RunDialog(int template_id, DLGPROC proc, HWND owner) {
    // A resource from LockResource stays mapped as long as the module is loaded, so nothing is
    // unlocked or freed here.
    HRSRC found = FindResourceW(ModuleInstance, MAKEINTRESOURCEW(template_id), RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(ModuleInstance, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        return -1;
    }
    // The dialog procedure gets 0 as its WM_INITDIALOG lParam.
    return DialogBoxIndirectParamW(ModuleInstance, static_cast<LPCDLGTEMPLATEW>(bytes), owner, proc,
                                   0);
}

void EndApplication() {
    std::exit(0);
}

void FocusIfInFront(HWND page, int control) {
    if (GetForegroundWindow() == page) {
        SetFocus(GetDlgItem(page, control));
    }
}

void ShowControl(HWND dialog, int control, bool shown) {
    ShowWindow(GetDlgItem(dialog, control), shown ? SW_SHOW : SW_HIDE);
}

bool IsControlChecked(HWND dialog, int control) {
    return IsDlgButtonChecked(dialog, control) == BST_CHECKED;
}

void CheckControl(HWND dialog, int control, bool checked) {
    CheckDlgButton(dialog, control, checked ? BST_CHECKED : BST_UNCHECKED);
}

void HideInputPanelButton(HWND page) {
    SHFullScreen(page, SHFS_HIDESIPBUTTON);
}

HFONT GetHeaderFont() {
    // The font is made on the first call and never deleted, so every header on every page shares
    // one handle.
    if (HeaderFont == nullptr) {
        LOGFONTW font = {};
        // A negative height asks for a character height of 11 logical units (without internal
        // leading). Weight 600 is semibold.
        font.lfHeight = -11;
        font.lfWeight = 600;
        font.lfCharSet = DEFAULT_CHARSET;
        font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        lstrcpynW(font.lfFaceName, u"Tahoma", LF_FACESIZE);
        HeaderFont = CreateFontIndirectW(&font);
    }
    return HeaderFont;
}

void DrawHeaderText(HWND control, LPCWSTR text) {
    // Painting the control itself (not the page) validates it, so its own template text is not
    // drawn over the header afterwards.
    PAINTSTRUCT paint = {};
    HDC dc = BeginPaint(control, &paint);
    if (dc == nullptr) {
        return;
    }
    // SaveDC and RestoreDC(-1) put the control's earlier font and text colour back before
    // EndPaint, so the shared font is never left selected in the DC.
    SaveDC(dc);
    SelectObject(dc, GetHeaderFont());
    RECT area = {};
    GetClientRect(control, &area);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextW(dc, text, -1, &area, DT_WORDBREAK | DT_NOPREFIX);
    RestoreDC(dc, -1);
    EndPaint(control, &paint);
}

int GetScreenOrientation() {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (width < height) {
        return 1;
    }
    return width > height ? -1 : 0;
}

int RelayoutDialog(HINSTANCE instance, HWND page, int template_id) {
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(template_id), RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
    const auto* bytes =
        loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (bytes == nullptr) {
        return 0;
    }
    // The walk follows the DLGTEMPLATE layout: style, extended style, control count, the
    // rectangle, then the menu, class and title fields, and the font when DS_SETFONT is set.
    TemplateWalk walk(bytes, SizeofResource(instance, found));
    const DWORD style = walk.Dword();
    walk.Dword();  // extended style
    const WORD count = walk.Word();
    walk.Skip(4 * sizeof(short));  // the dialog's own rectangle
    walk.ReadField();              // menu
    walk.ReadField();              // class
    walk.ReadText();               // title
    // A DS_SETFONT template continues with a point size and the typeface name.
    if ((style & DS_SETFONT) != 0) {
        walk.Word();  // point size
        walk.ReadText();
    }
    // An extended template (DLGTEMPLATEEX) starts with version 1 and 0xFFFF; it is not ours.
    if (!walk.Ok() || (style & 0xFFFF0000u) == 0xFFFF0000u) {
        return 0;
    }

    // `count` only sizes the batch; the loop below still stops early when a control cannot be read
    // or found.
    HDWP batch = BeginDeferWindowPos(count);
    if (batch == nullptr) {
        return 0;
    }
    bool moved_all = true;
    int unnamed = 0;
    // Each DLGITEMTEMPLATE starts on a 4-byte boundary: style, extended style, x, y, cx, cy and
    // id, then the class, the title and the creation data.
    for (WORD i = 0; i < count && moved_all; ++i) {
        walk.AlignTo4();
        const DWORD item_style = walk.Dword();
        walk.Dword();  // extended style
        const short x = walk.Short();
        const short y = walk.Short();
        const short cx = walk.Short();
        const short cy = walk.Short();
        const WORD id = walk.Word();
        if (!walk.Ok()) {
            // Leaving early still reaches EndDeferWindowPos, so the controls queued before this
            // one are moved anyway.
            moved_all = false;
            break;
        }
        HWND control = GetDlgItem(page, id);
        if (control == nullptr) {
            moved_all = false;
            break;
        }
        // The template gives left, top, width and height in dialog units. x=10, y=20, cx=50, cy=12
        // becomes {10, 20, 60, 32}, and MapDialogRect scales that to pixels with the page's own
        // font.
        RECT place = {x, y, x + cx, y + cy};
        MapDialogRect(page, &place);
        batch =
            DeferWindowPos(batch, control, nullptr, place.left, place.top, place.right - place.left,
                           place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (batch == nullptr) {
            return 0;
        }

        const TemplateWalk::Field item_class = walk.ReadField();
        const TemplateWalk::Field title = walk.ReadField();
        if (!walk.Ok()) {
            moved_all = false;
            break;
        }
        const bool button_or_static =
            item_class.text == nullptr &&
            (item_class.ordinal == kButtonClass || item_class.ordinal == kStaticClass);
        // A title given as an ordinal is a resource id, here that of an icon or a bitmap loaded
        // from `instance`.
        if (button_or_static && title.text == nullptr) {
            if ((item_style & SS_ICON) == SS_ICON && (item_style & SS_TYPEMASK) != SS_BITMAP) {
                ReloadImage(instance, control, true, title.ordinal);
            } else if ((item_style & SS_BITMAP) == SS_BITMAP) {
                ReloadImage(instance, control, false, title.ordinal);
            }
        } else if (button_or_static) {
            SetWindowTextW(control, title.text);
        } else if (item_class.text == nullptr && item_class.ordinal == kListBoxClass) {
            // The list box and the combo box are given their own current selection back.
            SendMessageW(control, LB_SETCURSEL, SendMessageW(control, LB_GETCURSEL, 0, 0), 0);
        } else if (item_class.text == nullptr && item_class.ordinal == kComboBoxClass) {
            SendMessageW(control, CB_SETCURSEL, SendMessageW(control, CB_GETCURSEL, 0, 0), 0);
        }

        // The creation data: its first word is its size in bytes, that word included; 0 is the
        // word alone.
        const WORD data_size = walk.Word();
        if (data_size > sizeof(WORD)) {
            walk.Skip(data_size - sizeof(WORD));
        }
        // Counted only after the control was found and queued, so several 0xFFFF controls are
        // still moved. GetDlgItem finds the same one of them each time, though.
        if (id == 0xFFFF) {
            ++unnamed;
        }
    }
    // Applies every queued move at once; a failure here returns 0 even when every control was
    // read.
    if (!EndDeferWindowPos(batch)) {
        return 0;
    }
    // Example: a template with two controls of id 0xFFFF leaves `unnamed` at 2, so the result is 0
    // although all controls were moved.
    return moved_all && unnamed <= 1 ? 1 : 0;
}

void FreePictures(HWND page) {
    for (HWND control = GetWindow(page, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        // Eight units hold "Static" with its terminator. A longer class name is cut to seven units
        // and can no longer match.
        WCHAR name[8] = {};
        GetClassNameW(control, name, 8);
        const DWORD type = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & SS_TYPEMASK;
        if (lstrcmpiW(name, u"Static") != 0 || (type != SS_ICON && type != SS_BITMAP)) {
            continue;
        }
        // STM_SETIMAGE with a null picture takes the picture out and returns it, so it is freed
        // only after the control stops using it.
        if (type == SS_ICON) {
            auto icon = reinterpret_cast<HICON>(SendMessageW(control, STM_SETIMAGE, IMAGE_ICON, 0));
            if (icon != nullptr) {
                DestroyIcon(icon);
            }
        } else {
            auto bitmap =
                reinterpret_cast<HBITMAP>(SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, 0));
            if (bitmap != nullptr) {
                DeleteObject(bitmap);
            }
        }
    }
}

int TextLength(LPCWSTR text) {
    if (text == nullptr) {
        return 0;
    }
    int length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

// Example: "1F" in radix 16 gives 1, then 1 × 16 + 15 = 31. A character that is neither a digit
// nor a letter adds 0 but still shifts the sum: "1-2" in radix 10 gives 1, 10, 102.
long ParseNumber(LPCWSTR text, int radix) {
    // Summed position by position (Horner's rule gives each character its weight). Unsigned
    // arithmetic: a text too long for the result wraps instead of overflowing.
    unsigned long sum = 0;
    const int length = TextLength(text);
    for (int i = 0; i < length; ++i) {
        const WCHAR c = text[i];
        int value = -1;
        if (c >= u'0' && c <= u'9') {
            value = c - u'0';
        } else if (c >= u'a' && c <= u'z') {
            value = c - u'a' + 10;
        } else if (c >= u'A' && c <= u'Z') {
            value = c - u'A' + 10;
        }
        // Both cases of a letter have the same value: 'z' and 'Z' are 35, so radix 36 takes every
        // letter.
        if (value >= radix) {
            return 0;
        }
        sum = sum * static_cast<unsigned long>(radix) + (value < 0 ? 0 : value);
    }
    return static_cast<long>(sum);
}

HRESULT ReadOwnPhoneNumber(LPWSTR number, int capacity, int line) {
    // TAPI version 2.0 is asked for both at initialization and in every version negotiation.
    constexpr DWORD kApiVersion = 0x20000;
    constexpr DWORD kFirstBufferBytes = 512;
    if (number == nullptr || capacity < 1 || line < 1) {
        return E_INVALIDARG;
    }
    HRESULT result = E_FAIL;
    HLINEAPP app = 0;
    DWORD devices = 0;
    DWORD version = kApiVersion;
    LINEINITIALIZEEXPARAMS params = {};
    params.dwTotalSize = sizeof(params);
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    // LINEINITIALIZEEXOPTION_USEEVENT lets the line app start without a callback; `devices`
    // receives the number of line devices.
    if (lineInitializeEx(&app, ModuleInstance, nullptr, u"ExTapi_Lib", &devices, &version,
                         &params) != 0) {
        return E_FAIL;
    }

    DWORD buffer_bytes = kFirstBufferBytes;
    // One buffer serves for both the device caps and the address caps. Offsets inside these TAPI
    // structures count from the structure's start, which is the buffer's start.
    auto* buffer = static_cast<BYTE*>(std::calloc(1, buffer_bytes));
    // Grows the buffer to `needed` bytes, cleared; false when memory runs out.
    auto grow = [&](DWORD needed) {
        // Clears the whole buffer after a successful realloc. On failure the old buffer stays
        // valid and is still freed at the end.
        BYTE* larger = static_cast<BYTE*>(std::realloc(buffer, needed));
        if (larger == nullptr) {
            return false;
        }
        buffer = larger;
        buffer_bytes = needed;
        std::memset(buffer, 0, buffer_bytes);
        return true;
    };
    // The text of `size` bytes at `offset` of the buffer's used part, or null.
    auto text_at = [&](DWORD offset, DWORD size, DWORD used) -> LPCWSTR {
        // Accepts a text only when it lies wholly inside the part that TAPI filled in and starts
        // on a WCHAR boundary.
        if (size == 0 || offset > used || size > used - offset || offset % alignof(WCHAR) != 0) {
            return nullptr;
        }
        return reinterpret_cast<LPCWSTR>(buffer + offset);
    };

    if (buffer == nullptr) {
        result = E_OUTOFMEMORY;
    } else {
        // `devices` stands for "not found"; the loop stops at the first device whose line name
        // matches.
        DWORD cellular = devices;
        for (DWORD device = 0; device < devices && cellular == devices; ++device) {
            DWORD negotiated = 0;
            LINEEXTENSIONID extension = {};
            if (lineNegotiateAPIVersion(app, device, kApiVersion, kApiVersion, &negotiated,
                                        &extension) != 0) {
                continue;
            }
            auto* caps = reinterpret_cast<LINEDEVCAPS*>(buffer);
            caps->dwTotalSize = buffer_bytes;
            LONG status = lineGetDevCaps(app, device, negotiated, 0, caps);
            // TAPI reports in dwNeededSize the size it needs; the buffer grows to it and the call
            // is repeated until everything fits.
            while (status == 0 && caps->dwNeededSize > caps->dwTotalSize) {
                if (!grow(caps->dwNeededSize)) {
                    result = E_OUTOFMEMORY;
                    break;
                }
                caps = reinterpret_cast<LINEDEVCAPS*>(buffer);
                caps->dwTotalSize = buffer_bytes;
                status = lineGetDevCaps(app, device, negotiated, 0, caps);
            }
            if (result == E_OUTOFMEMORY) {
                break;
            }
            LPCWSTR name = status == 0 ? text_at(caps->dwLineNameOffset, caps->dwLineNameSize,
                                                 caps->dwUsedSize)
                                       : nullptr;
            if (name != nullptr &&
                SameText(name, caps->dwLineNameSize / sizeof(WCHAR), u"Cellular Line")) {
                cellular = device;
            }
        }

        if (cellular != devices) {
            auto* caps = reinterpret_cast<LINEADDRESSCAPS*>(buffer);
            // Cleared because the buffer still holds the device caps of the last device asked.
            std::memset(buffer, 0, buffer_bytes);
            caps->dwTotalSize = buffer_bytes;
            const DWORD address = static_cast<DWORD>(line - 1);
            LONG status = lineGetAddressCaps(app, cellular, address, kApiVersion, 0, caps);
            // Grows once and asks once more; no third attempt is made.
            if (status == 0 && caps->dwNeededSize > caps->dwTotalSize) {
                if (grow(caps->dwNeededSize)) {
                    caps = reinterpret_cast<LINEADDRESSCAPS*>(buffer);
                    caps->dwTotalSize = buffer_bytes;
                    status = lineGetAddressCaps(app, cellular, address, kApiVersion, 0, caps);
                } else {
                    status = -1;
                    result = E_OUTOFMEMORY;
                }
            }
            if (status == 0) {
                number[0] = 0;
                LPCWSTR text =
                    text_at(caps->dwAddressOffset, caps->dwAddressSize, caps->dwUsedSize);
                if (text != nullptr) {
                    // The address may or may not carry its terminator; it is never read past.
                    const int units = static_cast<int>(caps->dwAddressSize / sizeof(WCHAR));
                    int copied = 0;
                    // Copies at most `capacity - 1` characters, keeping a place for the
                    // terminator. Capacity 16 keeps 15 characters of a longer address.
                    while (copied < units && copied < capacity - 1 && text[copied] != 0) {
                        number[copied] = text[copied];
                        ++copied;
                    }
                    number[copied] = 0;
                    result = S_OK;
                }
            }
        }
    }
    // Reached on every path after lineInitializeEx succeeded. free does nothing with a null
    // buffer.
    std::free(buffer);
    lineShutdown(app);
    return result;
}

// The window objects behind HWND handles, and what the window system's files share about them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/resources.h"
#include "platform/host/screen.h"
#include "platform/user.h"

namespace platform::user {

struct WindowClass {
    std::u16string name{};
    ATOM atom = 0;
    WNDPROC proc = nullptr;
    UINT style = 0;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    bool system = false;  // one of the built-in control classes
};

struct Window;

// Per-window state of a control class, kept by the window and freed with it.
class ControlState {
  public:
    virtual ~ControlState() = default;
    // Fills in what a person sees of the control (checks, items, images ...).
    virtual void Describe(const Window& window, WindowNode& node) const = 0;
};

// What a dialog window knows beyond a plain window.
struct DialogInfo {
    DLGPROC proc = nullptr;
    LONG_PTR msg_result = 0;
    LONG_PTR user = 0;
    HFONT font = nullptr;  // made from the template; deleted with the dialog
    HWND last_focus = nullptr;
    INT_PTR result = 0;
    bool ended = false;
    bool owner_disabled = false;  // the modal loop disabled the owner and enables it again
    int default_id = 0;           // DM_SETDEFID; 0 for none
    int template_id = 0;          // the RT_DIALOG resource id, when built from one
    bool message_box = false;
    std::u16string message;  // message boxes: the text
    UINT icon = 0;           // message boxes: MB_ICON*
};

// The shell's menu bar of a window (SHCreateMenuBar).
struct MenuBarInfo {
    HWND bar = nullptr;  // the menu bar's own (hidden) window
    resources::Menu menu;
    bool sip_button = true;
    bool hidden = false;
    int open = -1;  // the soft key whose popup is open
};

// What the shell knows of a window: SHInitDialog, SHCreateMenuBar, SHFullScreen.
struct ShellInfo {
    bool initialized = false;  // SHInitDialog
    DWORD flags = 0;           // SHIDIF_*
    bool sized = false;        // sized by the shell: sized again when the screen turns
    int title_button = 0;      // IDOK, IDCANCEL or 0
    std::optional<MenuBarInfo> menu_bar;
    bool sip_button_hidden = false;  // SHFullScreen
    bool start_icon_hidden = false;
    bool taskbar_hidden = false;
};

// The window holding the menu bar that serves `hwnd` when it is in front: itself, or the first
// visible window below it with a shown menu bar (a property sheet's page). Null for none.
Window* MenuBarHolder(HWND hwnd);

// The screen area the shell gives a full-screen window: under the title bar and, unless
// `no_menu_bar`, over the menu bar.
RECT ShellWorkArea(bool no_menu_bar);

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<const WindowClass> window_class;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    UINT_PTR id = 0;
    std::u16string text;
    HWND parent = nullptr;       // child windows only
    HWND owner = nullptr;        // top-level windows only
    std::vector<HWND> children;  // front first; for dialogs the template order (tab order)
    RECT rect{};                 // in the parent's client coordinates; top-level: screen
    LONG_PTR user_data = 0;
    std::unique_ptr<DialogInfo> dialog;
    std::unique_ptr<ControlState> control;
    HFONT font = nullptr;          // WM_SETFONT of controls
    std::vector<PaintOp> painted;  // in client coordinates; see WindowNode::painted
    std::optional<Colors> colors;  // from the last colour query, when not the default ones
    std::unique_ptr<ShellInfo> shell;
    bool needs_paint = false;
    bool needs_erase = false;
    bool destroying = false;
    bool destroyed = false;
    std::thread::id thread;
};
using WindowPtr = std::shared_ptr<Window>;

// ---- The handle table (window_table.cpp)

// The live window of a handle, or null. Windows are only touched on their own thread. Whatever
// may change a window goes through Find, FindOrFail or Hold, and each of them counts as a change
// of the screen (ScreenChanges).
Window* Find(HWND hwnd);
// The live window of a handle, only to look at it: not counted as a change. For the snapshot and
// for the message loop's look for work while idle.
const Window* Peek(HWND hwnd);
// As Find, and sets ERROR_INVALID_WINDOW_HANDLE when there is none.
Window* FindOrFail(HWND hwnd);
// Keeps a window object alive across a call that may destroy it.
WindowPtr Hold(HWND hwnd);
HWND AddWindow(WindowPtr window);
void RemoveWindow(HWND hwnd);
// Top-level windows in z-order, front first.
std::vector<HWND> TopLevelWindows();
void PlaceTopLevel(HWND hwnd, HWND after);  // after: HWND_TOP, HWND_BOTTOM or a window
void UnlinkTopLevel(HWND hwnd);
HWND& Foreground();  // to change it; counted as a change
HWND PeekForeground();

// How many times the windows, their order, the focus, the foreground or the screen's size may have
// changed in this process. The screen is described again (and published when it differs) only
// after it moved: an idle message loop does not take a snapshot per turn.
std::uint64_t ScreenChanges();
void NoteScreenChange();

std::shared_ptr<const WindowClass> FindClass(LPCWSTR name);
ATOM AddClass(const WindowClass& window_class);

// ---- Geometry and tree helpers
POINT ClientOrigin(const Window& window);
RECT ScreenRectOf(const Window& window);
HWND TopLevelOf(HWND hwnd);
bool IsDescendant(HWND ancestor, HWND hwnd);  // hwnd is ancestor or below it
bool VisibleOnScreen(HWND hwnd);              // itself and every ancestor visible
void InvalidateTree(HWND hwnd, bool erase);
// The window under a screen pixel, as a tap finds it: statics without SS_NOTIFY and group boxes
// let taps through to what lies under them, and a tap on a disabled control reaches its parent.
HWND WindowFromScreenPoint(int x, int y);

// Dialog units to pixels with the base units 6 x 13 (metrics.cpp).
RECT DialogUnitsToPixels(RECT rect);
// The first window below `root` (depth first) with this control id, or null.
HWND FindDescendant(HWND root, int id);

// ---- Messages (message_queue.cpp)

// The colour query of a control (or dialog) painting itself: asks the parent (the dialog asks
// itself) with `ctlcolor` and keeps the answer as the window's colours when they are not the
// default ones. Returns the brush.
HBRUSH QueryColors(HWND hwnd, HDC dc, UINT ctlcolor);
// The brush and colours DefWindowProcW answers a colour query with.
HBRUSH DefaultColors(HDC dc, UINT ctlcolor);

// WM_COMMAND with the control's id and `code` to its parent.
void NotifyParent(HWND control, WORD code);
// Activation and focus (focus.cpp).
void ActivateWindow(HWND hwnd);
void ActivateOtherWindow(HWND leaving);
// Copies `text` into a WM_GETTEXT buffer of `max` characters; returns the characters copied.
LRESULT CopyTextOut(std::u16string_view text, WPARAM max, LPARAM buffer);
// The text of a window-name argument, or empty for a resource ordinal (0xFFFF, id).
std::u16string NameText(LPCWSTR name);
// The resource ordinal of a window-name argument, or 0.
int NameOrdinal(LPCWSTR name);

// Built-in classes (each control file registers its own class).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterDialogClass();

// A private message: the user picks item wParam of a combo or list box.
inline constexpr UINT WM_PLATFORM_PICK = 0x03F7;

inline int Width(const RECT& r) {
    return r.right - r.left;
}
inline int Height(const RECT& r) {
    return r.bottom - r.top;
}

}  // namespace platform::user

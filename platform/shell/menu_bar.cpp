// SHCreateMenuBar: soft keys and popup menus from a MENU resource, and the input that reaches
// them (taps on the bars, choices by command id or label).
#include <mutex>

#include "platform/host/input.h"
#include "platform/host/resources.h"
#include "shell_internal.h"

namespace platform::shell {
namespace {

using resources::MenuItem;
using user::MenuBarInfo;
using user::Window;

// The bar window handles nothing itself. Input for the menu arrives through the handlers that
// InstallInputHooks sets.
LRESULT MenuBarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void RegisterMenuBarClass() {
    // call_once registers the class a single time per process, even when several threads create
    // bars.
    static std::once_flag once;
    std::call_once(once, [] {
        user::AddClass({.name = u"menu_worker", .proc = MenuBarProc, .system = true});
    });
}

// Drops each '&' marker and keeps the character after it. For example, E&xit becomes Exit and &&
// becomes a single &. A '&' in the last position is kept as is.
std::u16string Plain(std::u16string_view label) {
    std::u16string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == u'&' && i + 1 < label.size()) {
            ++i;
        }
        out += label[i];
    }
    return out;
}

// Separators never match. Any other item matches by its label as written, with its '&' markers, or
// with them removed.
bool LabelIs(const MenuItem& item, std::u16string_view label) {
    return (item.flags & MF_SEPARATOR) == 0 && (item.text == label || Plain(item.text) == label);
}

bool Grayed(const MenuItem& item) {
    return (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
}

// Depth-first search for a command with this id. Popups and separators never match themselves, but
// their children are searched.
const MenuItem* FindById(const std::vector<MenuItem>& items, UINT id) {
    for (const MenuItem& item : items) {
        if ((item.flags & (MF_POPUP | MF_SEPARATOR)) == 0 && item.id == id) {
            return &item;
        }
        if (const MenuItem* found = FindById(item.items, id); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// Uses the same depth-first order as FindById but matches by label. Popup entries are only
// descended into, so a popup's own title never matches here.
const MenuItem* FindCommandByLabel(const std::vector<MenuItem>& items, std::u16string_view label) {
    for (const MenuItem& item : items) {
        if ((item.flags & MF_POPUP) == 0 && LabelIs(item, label)) {
            return &item;
        }
        if (const MenuItem* found = FindCommandByLabel(item.items, label); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// Chooses a command item: the popup closes and the owner gets WM_COMMAND. A grayed item does
// nothing (and the choice still counts as handled).
bool Command(Window& holder, const MenuItem& item) {
    // The popup is closed before the grayed check, so choosing a grayed item still closes it. The
    // WM_COMMAND is posted, so the owner handles it after this input handler returns, and only the
    // id's low 16 bits are carried.
    MenuBarInfo& bar = *holder.shell->menu_bar;
    bar.open = -1;
    if (Grayed(item)) {
        return true;
    }
    PostMessageW(holder.handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(item.id), 0), 0);
    return true;
}

// A soft key pressed: a popup opens (or closes when it was open), a command is chosen.
bool PressSoftKey(Window& holder, int index) {
    MenuBarInfo& bar = *holder.shell->menu_bar;
    // The caller must pass an index within bar.menu.items; it is used as given.
    const MenuItem& key = bar.menu.items[static_cast<std::size_t>(index)];
    if (key.flags & MF_POPUP) {
        if (!Grayed(key)) {
            // Pressing the open popup's key again closes it, and pressing another popup key
            // switches to that popup. WM_INITMENUPOPUP is sent only on opening, with the soft-key
            // index as lparam. A grayed popup key changes nothing but is still handled.
            bar.open = bar.open == index ? -1 : index;
            if (bar.open == index) {
                SendMessageW(holder.handle, WM_INITMENUPOPUP, 0, index);
            }
        }
        return true;
    }
    return Command(holder, key);
}

// Resolves a choice from the input layer. An event with no text picks a command by id anywhere in
// the menu. An event with text is matched first within the open popup, then against the soft-key
// labels, then against every command in the tree. False means the foreground has no menu bar or
// nothing matched.
bool OnChoice(HWND foreground, const user::InputEvent& choice) {
    Window* holder = user::MenuBarHolder(foreground);
    if (holder == nullptr) {
        return false;
    }
    MenuBarInfo& bar = *holder->shell->menu_bar;
    if (choice.text.empty()) {
        const MenuItem* item = FindById(bar.menu.items, static_cast<UINT>(choice.id));
        return item != nullptr && Command(*holder, *item);
    }
    const std::u16string_view label = choice.text;
    // Searching the open popup first lets a command there win over a soft key or a command of the
    // same label elsewhere.
    if (bar.open >= 0) {
        const auto& open_items = bar.menu.items[static_cast<std::size_t>(bar.open)].items;
        if (const MenuItem* item = FindCommandByLabel(open_items, label); item != nullptr) {
            return Command(*holder, *item);
        }
    }
    for (std::size_t i = 0; i < bar.menu.items.size(); ++i) {
        if (LabelIs(bar.menu.items[i], label)) {
            return PressSoftKey(*holder, static_cast<int>(i));
        }
    }
    if (const MenuItem* item = FindCommandByLabel(bar.menu.items, label); item != nullptr) {
        return Command(*holder, *item);
    }
    return false;
}

// Handles a tap on the shell's bars; true means the shell took the tap. A menu-item hit's index is
// read within the popup that is open.
bool OnChromeTap(int x, int y) {
    const user::Screen screen = user::TakeScreenSnapshot();
    if (!screen.shell) {
        return false;
    }
    const user::ChromeHit hit = user::HitTestChrome(screen, x, y);
    Window* holder = user::MenuBarHolder(screen.foreground);
    switch (hit.kind) {
        case user::ChromeHit::TitleButton:
            PostMessageW(screen.foreground, WM_COMMAND,
                         MAKEWPARAM(static_cast<WORD>(screen.title_bar.button), 0), 0);
            return true;
        case user::ChromeHit::SoftKey:
            // With no menu bar, a soft-key tap is still taken.
            return holder == nullptr || PressSoftKey(*holder, hit.index);
        case user::ChromeHit::MenuItem: {
            // A menu-item hit with no popup open is taken and ignored.
            if (holder == nullptr || holder->shell->menu_bar->open < 0) {
                return true;
            }
            MenuBarInfo& bar = *holder->shell->menu_bar;
            const MenuItem& item = bar.menu.items[static_cast<std::size_t>(bar.open)]
                                       .items[static_cast<std::size_t>(hit.index)];
            if (item.flags & (MF_SEPARATOR | MF_POPUP)) {
                return true;  // a separator, or a cascade the handheld does not open
            }
            return Command(*holder, item);
        }
        case user::ChromeHit::Outside:
            // A tap anywhere else closes the open menu and does nothing more.
            if (holder != nullptr) {
                holder->shell->menu_bar->open = -1;
            }
            return true;
        case user::ChromeHit::SipButton:
            return true;  // the input panel is not emulated
        case user::ChromeHit::None:
            break;
    }
    // A tap that hits nothing in particular still counts as handled when it lands on the visible
    // title-bar strip at the top or the menu-bar strip at the bottom.
    const bool on_title_bar = screen.title_bar.visible && y < user::kTitleBarHeight;
    const bool on_menu_bar = screen.menu_bar && y >= screen.height - user::kMenuBarHeight;
    return on_title_bar || on_menu_bar;
}

}  // namespace

// Sets the two process-wide handlers once. SHInitDialog, SHCreateMenuBar and the property sheet
// each call this, and only the first call installs them.
void InstallInputHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        user::SetChoiceHandler(&OnChoice);
        user::SetChromeTapHandler(&OnChromeTap);
    });
}

}  // namespace platform::shell

using namespace platform;
using namespace platform::user;

BOOL SHCreateMenuBar(PSHMENUBARINFO info) {
    // A structure that ends before clrBk is refused; clrBk itself need not be present.
    if (info == nullptr || info->cbSize < offsetof(SHMENUBARINFO, clrBk)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WindowPtr owner = Hold(info->hwndParent);
    if (!owner) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MenuBarInfo bar;
    // An empty bar keeps a default MenuBarInfo with no items.
    if ((info->dwFlags & SHCMBF_EMPTYBAR) == 0) {
        // Without SHCMBF_HMENU the id names a toolbar resource on the handheld; here every bar
        // comes from a MENU.
        auto data = resources::Find(info->hInstRes, RT_MENU,
                                    MAKEINTRESOURCEW(static_cast<WORD>(info->nToolBarId)));
        if (!data) {
            SetLastError(data.error());
            return FALSE;
        }
        auto menu = resources::ParseMenuTemplate(*data);
        if (!menu) {
            SetLastError(menu.error());
            return FALSE;
        }
        bar.menu = std::move(*menu);
    }
    shell::RegisterMenuBarClass();
    shell::InstallInputHooks();
    const RECT r = ShellWorkArea(false);
    // The bar window sits at the work area's bottom edge, full screen width and kMenuBarHeight
    // tall, with the parent as its owner.
    bar.bar = CreateWindowExW(0, u"menu_worker", u"", WS_POPUP, 0, r.bottom,
                              GetSystemMetrics(SM_CXSCREEN), kMenuBarHeight, info->hwndParent,
                              nullptr, info->hInstRes, nullptr);
    bar.sip_button = (info->dwFlags & SHCMBF_HIDESIPBUTTON) == 0;
    bar.hidden = (info->dwFlags & SHCMBF_HIDDEN) != 0;
    ShellInfo& s = shell::ShellOf(*owner);
    // A window that already had a bar loses the old bar window before the new state replaces it.
    // IsWindow skips an old window already destroyed.
    if (s.menu_bar && s.menu_bar->bar != nullptr && IsWindow(s.menu_bar->bar)) {
        DestroyWindow(s.menu_bar->bar);
    }
    s.menu_bar = std::move(bar);
    // hwndMB is written only on success.
    info->hwndMB = s.menu_bar->bar;
    return TRUE;
}

// Only the window passed is checked, not its parent or owner; a window with no bar gives null.
HWND SHFindMenuBar(HWND hwnd) {
    Window* w = Find(hwnd);
    if (w == nullptr || !w->shell || !w->shell->menu_bar) {
        return nullptr;
    }
    return w->shell->menu_bar->bar;
}

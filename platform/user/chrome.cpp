// The shell's bars on the screen: where their parts are, what a tap on them hits, the area they
// leave to full-screen windows, and turning the screen.
#include <algorithm>

#include "platform/host/screen.h"
#include "platform/shell.h"
#include "thread_state.h"
#include "window.h"

namespace platform::user {
namespace {

// Half-open: the left and top edges are inside, the right and bottom are not, so two rectangles
// that touch never both contain a point.
bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The input-panel button has width only when a menu bar exists and shows it; with 0, SipButtonRect
// is a zero-width rectangle at the centre.
int SipWidth(const Screen& s) {
    return s.menu_bar && s.menu_bar->sip_button ? kSipButtonWidth : 0;
}

RECT SipButtonRect(const Screen& s) {
    const int sip = SipWidth(s);
    // Centred in the menu bar: if the button were 40 wide on a 240-wide screen, it would span 100
    // to 140.
    return {(s.width - sip) / 2, s.height - kMenuBarHeight, (s.width + sip) / 2, s.height};
}

// The item count of the open soft key's popup; 0 when there is no menu bar, no key is open (open
// negative), or open is out of range.
int OpenItemCount(const Screen& s) {
    if (!s.menu_bar || s.menu_bar->open < 0 ||
        s.menu_bar->open >= static_cast<int>(s.menu_bar->soft_keys.size())) {
        return 0;
    }
    return static_cast<int>(
        s.menu_bar->soft_keys[static_cast<std::size_t>(s.menu_bar->open)].items.size());
}

}  // namespace

RECT TitleButtonRect(const Screen& s) {
    return {s.width - kTitleButtonWidth, 0, s.width, kTitleBarHeight};
}

RECT SoftKeyRect(const Screen& s, int index) {
    const int n = s.menu_bar ? static_cast<int>(s.menu_bar->soft_keys.size()) : 0;
    const int top = s.height - kMenuBarHeight;
    if (index < 0 || index >= n) {
        return {};
    }
    // One or two keys sit either side of the input-panel button; with a single key only index 0
    // exists, taking the left part.
    if (n <= 2) {
        // Left and right of the input-panel button.
        const RECT sip = SipButtonRect(s);
        return index == 0 ? RECT{0, top, sip.left, s.height}
                          : RECT{sip.right, top, s.width, s.height};
    }
    // Three or more keys share the width evenly and the last takes the remainder: width 240 with 7
    // keys gives 34 each, the last spanning 204 to 240.
    const int width = s.width / n;
    return {index * width, top, index == n - 1 ? s.width : (index + 1) * width, s.height};
}

RECT OpenMenuItemRect(const Screen& s, int item) {
    const int count = OpenItemCount(s);
    if (item < 0 || item >= count) {
        return {};
    }
    const RECT key = SoftKeyRect(s, s.menu_bar->open);
    const int width = std::min(kMenuWidth, s.width);
    // A popup is aligned to the screen's left edge for a key that starts in the left half, and to
    // the right edge otherwise.
    const int left = key.left >= s.width / 2 ? s.width - width : 0;
    // Items stack upwards from the top of the menu bar, item 0 highest: with 3 items, item 0
    // starts 3 item heights above the bar.
    const int top = s.height - kMenuBarHeight - count * kMenuItemHeight + item * kMenuItemHeight;
    return {left, top, left + width, top + kMenuItemHeight};
}

ChromeHit HitTestChrome(const Screen& s, int x, int y) {
    if (!s.shell) {
        return {};
    }
    // An open popup takes every tap: a tap off its items reports Outside, so the title bar and
    // soft keys are not hit.
    if (const int count = OpenItemCount(s); count > 0) {
        for (int i = 0; i < count; ++i) {
            if (Inside(OpenMenuItemRect(s, i), x, y)) {
                return {ChromeHit::MenuItem, i};
            }
        }
        return {ChromeHit::Outside, -1};
    }
    // The title button counts only when the title bar is shown and has a button.
    if (s.title_bar.visible && s.title_bar.button != 0 && Inside(TitleButtonRect(s), x, y)) {
        return {ChromeHit::TitleButton, -1};
    }
    if (s.menu_bar) {
        for (int i = 0; i < static_cast<int>(s.menu_bar->soft_keys.size()); ++i) {
            if (Inside(SoftKeyRect(s, i), x, y)) {
                return {ChromeHit::SoftKey, i};
            }
        }
        // Reached only where no soft key covers the point; three or more keys span the whole bar,
        // so the button can be hit only with two keys or fewer.
        if (SipWidth(s) > 0 && Inside(SipButtonRect(s), x, y)) {
            return {ChromeHit::SipButton, -1};
        }
    }
    return {};
}

// Read from the current screen metrics, so after a rotation it gives the new area below the title
// bar.
RECT ShellWorkArea(bool no_menu_bar) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    return {0, kTitleBarHeight, width, no_menu_bar ? height : height - kMenuBarHeight};
}

void RotateScreen() {
    // Swaps width and height first, so the ShellWorkArea calls below use the turned size.
    SetScreenSize(GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CXSCREEN));
    for (HWND top : TopLevelWindows()) {
        WindowPtr w = Hold(top);
        // Windows that are gone or belong to another thread are skipped.
        if (!w || w->thread != std::this_thread::get_id()) {
            continue;
        }
        // Shell-sized windows are moved to the new work area; the others keep their rect and only
        // get a WM_SIZE with their current size.
        if (w->shell && w->shell->sized) {
            const RECT r = ShellWorkArea((w->shell->flags & SHIDIF_FULLSCREENNOMENUBAR) != 0);
            SetWindowPos(top, nullptr, r.left, r.top, Width(r), Height(r),
                         SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            SendMessageW(top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(w->rect), Height(w->rect)));
        }
    }
    // A null window invalidates every window, so the moved bars and contents are redrawn.
    InvalidateRect(nullptr, nullptr, TRUE);
}

}  // namespace platform::user

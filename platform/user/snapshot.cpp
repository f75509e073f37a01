// The screen as a value, and its publication to a sink when it changes.
#include <mutex>

#include "../gdi/gdi_internal.h"
#include "platform/host/screen.h"
#include "thread_state.h"
#include "window.h"

namespace platform::user {
namespace {

// Builds the node for one window and, recursively, its live children. An unknown handle gives a
// default node. Top-level windows report id 0. Painted operations are stored relative to the
// client area, so they are shifted by the client origin into the screen coordinates that rect
// uses.
WindowNode Describe(HWND hwnd, HWND focus) {
    WindowNode node;
    const Window* w = Peek(hwnd);
    if (w == nullptr) {
        return node;
    }
    node.hwnd = hwnd;
    node.class_name = w->window_class->name;
    node.kind = "window";
    node.id = w->parent != nullptr ? static_cast<int>(w->id) : 0;
    node.rect = ScreenRectOf(*w);
    node.border = (w->style & WS_BORDER) != 0;
    node.text = w->text;
    node.visible = VisibleOnScreen(hwnd);
    node.enabled = (w->style & WS_DISABLED) == 0;
    node.focused = hwnd == focus;
    if (w->dialog) {
        node.kind = w->dialog->message_box ? "messagebox" : "dialog";
        node.template_id = w->dialog->template_id;
        node.message = w->dialog->message;
        node.icon = w->dialog->icon;
    }
    // The control adds its kind-specific fields, such as kind, check state and items, over the
    // defaults set above.
    if (w->control) {
        w->control->Describe(*w, node);
    }
    // Dialogs report the dialog's font, and every other window reports its own.
    node.font = gdi::FontRefOf(w->dialog ? w->dialog->font : w->font);
    node.colors = w->colors;
    const POINT origin = ClientOrigin(*w);
    for (PaintOp op : w->painted) {
        op.rect.left += origin.x;
        op.rect.right += origin.x;
        op.rect.top += origin.y;
        op.rect.bottom += origin.y;
        node.painted.push_back(std::move(op));
    }
    // The loop walks a copy of the child list, and children that no longer resolve are left out.
    for (HWND child : std::vector<HWND>(w->children)) {
        if (Peek(child) != nullptr) {
            node.children.push_back(Describe(child, focus));
        }
    }
    return node;
}

// State shared by every publishing thread, guarded by mutex. last is the snapshot most recently
// handed to the sink.
struct Publication {
    std::mutex mutex;
    ScreenSink* sink = nullptr;
    std::optional<Screen> last;
    std::optional<std::uint64_t> looked_at;  // ScreenChanges() when `last` was taken
};

// Converts resource menu items recursively. Either MF_GRAYED or MF_DISABLED marks an entry grayed.
std::vector<MenuEntry> Entries(const std::vector<resources::MenuItem>& items) {
    std::vector<MenuEntry> out;
    for (const resources::MenuItem& item : items) {
        MenuEntry e;
        e.text = item.text;
        e.id = static_cast<int>(item.id);
        e.popup = (item.flags & MF_POPUP) != 0;
        e.separator = (item.flags & MF_SEPARATOR) != 0;
        e.grayed = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        e.checked = (item.flags & MF_CHECKED) != 0;
        e.items = Entries(item.items);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace

namespace {

// Depth-first search for the first window in the tree with a shown menu bar. A window that is not
// visible on the screen ends the search of its own subtree.
const Window* PeekMenuBarHolder(HWND hwnd) {
    const Window* w = Peek(hwnd);
    if (w == nullptr || !VisibleOnScreen(hwnd)) {
        return nullptr;
    }
    if (w->shell && w->shell->menu_bar && !w->shell->menu_bar->hidden) {
        return w;
    }
    for (HWND child : w->children) {
        if (const Window* found = PeekMenuBarHolder(child); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

// The same search, returning a mutable window found again through its handle.
Window* MenuBarHolder(HWND hwnd) {
    const Window* holder = PeekMenuBarHolder(hwnd);
    return holder != nullptr ? Find(holder->handle) : nullptr;
}

namespace {

// Fills the title bar and menu bar from the foreground window. With no live foreground window, the
// screen keeps its defaults and is not under the shell. The shell is on when the foreground window
// has shell settings or holds a menu bar somewhere in its tree.
void DescribeChrome(Screen& screen) {
    const Window* front = Peek(screen.foreground);
    if (front == nullptr) {
        return;
    }
    screen.title_bar.title = front->text;
    const Window* bar_holder = PeekMenuBarHolder(screen.foreground);
    const ShellInfo* shell = front->shell.get();
    screen.shell = shell != nullptr || bar_holder != nullptr;
    if (shell != nullptr) {
        screen.title_bar.visible = !shell->taskbar_hidden;
        screen.title_bar.button = shell->title_button;
        screen.title_bar.start_icon = !shell->start_icon_hidden;
    }
    if (bar_holder != nullptr) {
        const MenuBarInfo& info = *bar_holder->shell->menu_bar;
        MenuBar bar;
        bar.owner = bar_holder->handle;
        bar.soft_keys = Entries(info.menu.items);
        // The input panel button shows only when the menu bar asks for it and neither the
        // foreground window nor the bar's holder hides it.
        bar.sip_button = info.sip_button && !(shell != nullptr && shell->sip_button_hidden) &&
                         !bar_holder->shell->sip_button_hidden;
        bar.open = info.open;
        screen.menu_bar = std::move(bar);
    }
}

// The object is never destroyed, so calls made while the program's statics are torn down still
// find it.
Publication& ThePublication() {
    static Publication* p = new Publication;
    return *p;
}

}  // namespace

const WindowNode* WindowNode::Find(int control_id) const {
    // Control ids are 16-bit: -1 (IDC_STATIC) is the 0xFFFF of a template.
    for (const WindowNode& child : children) {
        // Comparing the low 16 bits lets -1 match the 0xFFFF stored for a template's static
        // control.
        if (static_cast<WORD>(child.id) == static_cast<WORD>(control_id)) {
            return &child;
        }
    }
    // Direct children are searched before any grandchild, so a match nearer the top wins.
    for (const WindowNode& child : children) {
        if (const WindowNode* found = child.Find(control_id); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// Only top-level windows are searched, and null is returned when the foreground window is not in
// the snapshot.
const WindowNode* Screen::Foreground() const {
    for (const WindowNode& w : windows) {
        if (w.hwnd == foreground) {
            return &w;
        }
    }
    return nullptr;
}

// Controls are looked up only inside the foreground window.
const WindowNode* Screen::Find(int control_id) const {
    const WindowNode* front = Foreground();
    return front != nullptr ? front->Find(control_id) : nullptr;
}

// Focus comes from the calling thread's state. Only top-level windows visible on the screen are
// included, in TopLevelWindows order.
Screen TakeScreenSnapshot() {
    Screen screen;
    screen.width = GetSystemMetrics(SM_CXSCREEN);
    screen.height = GetSystemMetrics(SM_CYSCREEN);
    screen.focus = CurrentThread().focus;
    screen.foreground = PeekForeground();
    for (HWND top : TopLevelWindows()) {
        if (VisibleOnScreen(top)) {
            screen.windows.push_back(Describe(top, screen.focus));
        }
    }
    DescribeChrome(screen);
    return screen;
}

// Forgetting the last snapshot and the change count makes the next PublishScreenIfChanged send the
// screen to the new sink even if nothing changed. A null sink stops publication.
void SetScreenSink(ScreenSink* sink) {
    Publication& p = ThePublication();
    std::lock_guard lock(p.mutex);
    p.sink = sink;
    p.last.reset();
    p.looked_at.reset();
}

// Takes a snapshot only when the change count has moved since the last look, and hands it on only
// when it differs from the last one published. The lock is released while the snapshot is taken
// and while the sink runs. The sink is checked again after relocking, because SetScreenSink may
// have run in between.
void PublishScreenIfChanged() {
    Publication& p = ThePublication();
    std::unique_lock lock(p.mutex);
    // Counted before the look, so that a change made while it is taken is looked at next time.
    const std::uint64_t changes = ScreenChanges();
    if (p.sink == nullptr || p.looked_at == changes) {
        return;
    }
    lock.unlock();
    Screen screen = TakeScreenSnapshot();
    lock.lock();
    p.looked_at = changes;
    if (p.sink == nullptr || (p.last && *p.last == screen)) {
        return;
    }
    p.last = screen;
    ScreenSink* sink = p.sink;
    lock.unlock();
    sink->Publish(screen);
}

}  // namespace platform::user

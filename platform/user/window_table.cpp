// The handle table, the z-order of top-level windows, window classes and per-thread state.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

#include "device_windows.h"
#include "platform/host/strings.h"
#include "thread_state.h"
#include "window.h"

namespace platform::user {
namespace {

// One process-wide store, guarded by `mutex`. Windows are keyed by handle value; top_level lists
// top-level handles front to back; classes keep registration order; threads maps each thread that
// called CurrentThread to its state.
struct Table {
    std::mutex mutex;
    std::unordered_map<UINT_PTR, WindowPtr> windows;
    UINT_PTR next = FirstWindowHandle();  // never reused within a process, unique in the device
    // Index 0 is the front: HWND_TOP inserts there and WindowFromScreenPoint returns the first hit
    // in this order.
    std::vector<HWND> top_level;
    HWND foreground = nullptr;
    std::vector<std::shared_ptr<const WindowClass>> classes;
    // Each AddClass takes the next value, so atoms rise from here one per class and are never
    // reused.
    ATOM next_atom = 0xC000;
    std::map<std::thread::id, std::shared_ptr<ThreadState>> threads;
};

Table& TheTable() {
    static Table* table = new Table;  // outlives every static destructor that might use it
    return *table;
}

// Bumped by every successful lookup and by each table change; ScreenChanges returns the running
// count.
std::atomic<std::uint64_t> screen_changes{0};

UINT_PTR Key(HWND hwnd) {
    return reinterpret_cast<UINT_PTR>(hwnd);
}

}  // namespace

std::uint64_t ScreenChanges() {
    return screen_changes.load();
}

void NoteScreenChange() {
    ++screen_changes;
}

// Entries marked destroyed stay in the map until RemoveWindow erases them, but are treated as
// absent here. The returned pointer comes from the map entry's shared ownership; Hold hands out
// that ownership itself.
const Window* Peek(HWND hwnd) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(Key(hwnd));
    if (it == t.windows.end() || it->second->destroyed) {
        return nullptr;
    }
    return it->second.get();
}

// This is Peek plus a screen-change count on each hit; the const_cast gives callers mutable
// access.
Window* Find(HWND hwnd) {
    const Window* w = Peek(hwnd);
    if (w != nullptr) {
        NoteScreenChange();
    }
    return const_cast<Window*>(w);
}

Window* FindOrFail(HWND hwnd) {
    Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return w;
}

// Unlike Find, this counts a screen change before the lookup, so a miss is counted too.
WindowPtr Hold(HWND hwnd) {
    NoteScreenChange();
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(Key(hwnd));
    if (it == t.windows.end() || it->second->destroyed) {
        return nullptr;
    }
    return it->second;
}

// The handle is taken and stored into the window under the lock before insertion. With next = h
// the window gets h and next becomes h+4. The window is not added to the z-order; PlaceTopLevel
// does that.
HWND AddWindow(WindowPtr window) {
    NoteScreenChange();
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    HWND hwnd = reinterpret_cast<HWND>(t.next);
    t.next += 4;
    window->handle = hwnd;
    t.windows.emplace(Key(hwnd), std::move(window));
    return hwnd;
}

// Erases entries even when they are marked destroyed, removes the handle from the z-order and
// clears the foreground if it pointed here.
void RemoveWindow(HWND hwnd) {
    NoteScreenChange();
    WindowPtr doomed;  // freed outside the lock: a control's state may call back into the table
    Table& t = TheTable();
    {
        std::lock_guard lock(t.mutex);
        auto it = t.windows.find(Key(hwnd));
        if (it == t.windows.end()) {
            return;
        }
        // Moving ownership out means the window is freed when `doomed` leaves scope, after the
        // lock has been released.
        doomed = std::move(it->second);
        t.windows.erase(it);
        std::erase(t.top_level, hwnd);
        if (t.foreground == hwnd) {
            t.foreground = nullptr;
        }
    }
}

std::vector<HWND> TopLevelWindows() {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    return t.top_level;
}

// The handle is erased first, so it is never listed twice. HWND_TOP, HWND_TOPMOST and
// HWND_NOTOPMOST all move it to the front. An `after` that is not listed, including hwnd itself
// (just erased), puts it at the back.
void PlaceTopLevel(HWND hwnd, HWND after) {
    NoteScreenChange();
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    std::erase(t.top_level, hwnd);
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        t.top_level.insert(t.top_level.begin(), hwnd);
    } else if (after == HWND_BOTTOM) {
        t.top_level.push_back(hwnd);
    } else {
        auto it = std::find(t.top_level.begin(), t.top_level.end(), after);
        t.top_level.insert(it == t.top_level.end() ? it : it + 1, hwnd);
    }
}

void UnlinkTopLevel(HWND hwnd) {
    NoteScreenChange();
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    std::erase(t.top_level, hwnd);
}

// Returns a reference to the table field without taking the mutex, and counts as a screen change.
HWND& Foreground() {
    NoteScreenChange();
    return TheTable().foreground;
}

// Reads the same field without counting a change.
HWND PeekForeground() {
    return TheTable().foreground;
}

// Integer names are matched against the atom and strings case-insensitively; the first class in
// registration order that matches wins.
std::shared_ptr<const WindowClass> FindClass(LPCWSTR name) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    for (const auto& c : t.classes) {
        if (IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<UINT_PTR>(name))
                                 : EqualsIgnoreCase(c->name, name)) {
            return c;
        }
    }
    return nullptr;
}

// The class is copied and given the next atom. No duplicate check is made here; RegisterClassW
// does that.
ATOM AddClass(const WindowClass& window_class) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto c = std::make_shared<WindowClass>(window_class);
    c->atom = t.next_atom++;
    t.classes.push_back(c);
    return c->atom;
}

namespace {

// The built-in classes are registered once per process, on the first CurrentThread call from any
// thread.
void EnsureSystemClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterButtonClass();
        RegisterStaticClass();
        RegisterEditClass();
        RegisterListBoxClass();
        RegisterComboBoxClass();
        RegisterDialogClass();
    });
}

}  // namespace

// The thread_local initializer runs once per thread and records the state in the table, so
// ThreadStateOf can reach it from other threads.
ThreadState& CurrentThread() {
    thread_local std::shared_ptr<ThreadState> state = [] {
        EnsureSystemClasses();
        auto s = std::make_shared<ThreadState>();
        Table& t = TheTable();
        std::lock_guard lock(t.mutex);
        t.threads[std::this_thread::get_id()] = s;
        return s;
    }();
    return *state;
}

// Returns null for a thread that has never called CurrentThread.
std::shared_ptr<ThreadState> ThreadStateOf(std::thread::id thread) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.threads.find(thread);
    return it == t.threads.end() ? nullptr : it->second;
}

// ---- Geometry and tree helpers

POINT ClientOrigin(const Window& window) {
    // Each rect is relative to its parent, so the ancestors' corners are added: a child at (5,7)
    // inside a top-level window at (100,200) gives (105,207).
    POINT p{window.rect.left, window.rect.top};
    for (const Window* parent = Peek(window.parent); parent != nullptr;
         parent = Peek(parent->parent)) {
        p.x += parent->rect.left;
        p.y += parent->rect.top;
    }
    return p;
}

RECT ScreenRectOf(const Window& window) {
    POINT origin = ClientOrigin(window);
    return {origin.x, origin.y, origin.x + Width(window.rect), origin.y + Height(window.rect)};
}

// Follows parent links to the root; returns null if hwnd or any ancestor is not live.
HWND TopLevelOf(HWND hwnd) {
    const Window* w = Peek(hwnd);
    while (w != nullptr && w->parent != nullptr) {
        hwnd = w->parent;
        w = Peek(hwnd);
    }
    return w == nullptr ? nullptr : hwnd;
}

// The walk starts at hwnd itself, so a window counts as its own descendant.
bool IsDescendant(HWND ancestor, HWND hwnd) {
    for (const Window* w = Peek(hwnd); w != nullptr; w = Peek(w->parent)) {
        if (w->handle == ancestor) {
            return true;
        }
    }
    return false;
}

bool VisibleOnScreen(HWND hwnd) {
    const Window* w = Peek(hwnd);
    if (w == nullptr) {
        return false;
    }
    for (; w != nullptr; w = Peek(w->parent)) {
        if ((w->style & WS_VISIBLE) == 0) {
            return false;
        }
    }
    return true;
}

// needs_erase is only ever set here, never cleared. The recursion goes as deep as the window tree.
void InvalidateTree(HWND hwnd, bool erase) {
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return;
    }
    w->needs_paint = true;
    w->needs_erase = w->needs_erase || erase;
    for (HWND child : w->children) {
        InvalidateTree(child, erase);
    }
}

namespace {

bool Contains(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Statics without SS_NOTIFY and group-box buttons are skipped by hit testing, so the point falls
// through to whatever lies under them.
bool LetsTapsThrough(const Window& w) {
    const std::u16string& cls = w.window_class->name;
    if (EqualsIgnoreCase(cls, u"Static")) {
        return (w.style & SS_NOTIFY) == 0;
    }
    if (EqualsIgnoreCase(cls, u"Button")) {
        return (w.style & BS_TYPEMASK) == BS_GROUPBOX;
    }
    return false;
}

// x, y in the client coordinates of `w`.
HWND ChildAt(Window& w, int x, int y) {
    // The first visible child containing the point wins, in `children` order. A disabled child
    // stops the search and returns w itself rather than the child.
    for (HWND child : w.children) {
        Window* c = Find(child);
        if (c == nullptr || (c->style & WS_VISIBLE) == 0 || !Contains(c->rect, x, y)) {
            continue;
        }
        if (LetsTapsThrough(*c)) {
            continue;
        }
        if (c->style & WS_DISABLED) {
            return w.handle;
        }
        return ChildAt(*c, x - c->rect.left, y - c->rect.top);
    }
    return w.handle;
}

}  // namespace

// Top-level rects are taken as screen coordinates. The first visible top-level window in z-order
// that contains the point is searched for a child.
HWND WindowFromScreenPoint(int x, int y) {
    for (HWND top : TopLevelWindows()) {
        Window* w = Find(top);
        if (w == nullptr || (w->style & WS_VISIBLE) == 0 || !Contains(w->rect, x, y)) {
            continue;
        }
        return ChildAt(*w, x - w->rect.left, y - w->rect.top);
    }
    return nullptr;
}

// Direct children are checked before any deeper level, so a matching direct child wins over a
// deeper one. The id is compared as int.
HWND FindDescendant(HWND root, int id) {
    Window* w = Find(root);
    if (w == nullptr) {
        return nullptr;
    }
    for (HWND child : w->children) {
        Window* c = Find(child);
        if (c != nullptr && static_cast<int>(c->id) == id) {
            return child;
        }
    }
    for (HWND child : w->children) {
        if (HWND found = FindDescendant(child, id); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// Ordinal names give an empty string: integer resources, and names whose first unit is 0xFFFF.
std::u16string NameText(LPCWSTR name) {
    if (name == nullptr || IS_INTRESOURCE(name) || name[0] == 0xFFFF) {
        return {};
    }
    return name;
}

// A name whose first unit is 0xFFFF carries its ordinal in the second unit; a plain string gives
// 0.
int NameOrdinal(LPCWSTR name) {
    if (name == nullptr) {
        return 0;
    }
    if (IS_INTRESOURCE(name)) {
        return static_cast<int>(reinterpret_cast<UINT_PTR>(name));
    }
    return name[0] == 0xFFFF ? name[1] : 0;
}

// Copies at most max-1 units and always terminates: "Button" with max 4 writes "But" and returns
// 3. max 0 writes nothing.
LRESULT CopyTextOut(std::u16string_view text, WPARAM max, LPARAM buffer) {
    auto* out = reinterpret_cast<LPWSTR>(buffer);
    if (out == nullptr || max == 0) {
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(text.size(), max - 1);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

}  // namespace platform::user

using namespace platform::user;

// Integer-resource names and a null procedure are refused. A name equal to an existing class,
// built-ins included and ignoring case, fails with ERROR_CLASS_ALREADY_EXISTS.
ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) ||
        wc->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CurrentThread();  // the built-in classes come first
    if (auto existing = FindClass(wc->lpszClassName); existing != nullptr) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.proc = wc->lpfnWndProc;
    c.style = wc->style;
    c.instance = wc->hInstance;
    c.background = wc->hbrBackground;
    return AddClass(c);
}

BOOL UnregisterClassW(LPCWSTR, HINSTANCE) {
    // Classes live as long as the process: windows of the class may still exist elsewhere.
    return TRUE;
}

// Returns the number of units copied, cut to max-1.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int max) {
    Window* w = FindOrFail(hwnd);
    if (w == nullptr || buffer == nullptr || max <= 0) {
        return 0;
    }
    return static_cast<int>(CopyTextOut(w->window_class->name, static_cast<WPARAM>(max),
                                        reinterpret_cast<LPARAM>(buffer)));
}

/*
 * Builds the Start screen as a window-system Screen and derives both its snapshot and its hit
 * testing from one layout function. ShortcutCell places shortcut i in a grid of columns at least
 * kShortcutWidth wide under the title bar; StartScreen turns the program list into one window with
 * a node per shortcut, and DrawStartScreen serialises it and adds each shortcut's program file and
 * icon. ProgramAt and ProgramOfShortcut map a tap or a shortcut id back to a program, so they must
 * get the same program list, width and height that were drawn.
 */
#include "start_screen.h"

#include <algorithm>

#include "platform/host/screen.h"
#include "platform/host/strings.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;
namespace user = platform::user;

// Below the first handle of every program (a program's are its process id shifted by 28 bits).
constexpr std::uintptr_t kStartWindow = 0x10010;

HWND Handle(std::uintptr_t value) {
    return reinterpret_cast<HWND>(value);
}

// Where shortcut `index` sits, and whether it is on the screen at all.
struct Cell {
    RECT rect{};
    bool shown = false;
};

// As many whole 80-pixel columns as fit, at least one, each width / columns wide. With width 250:
// 3 columns of 83, and index 4 is column 1, row 1, so left 83, right 166, top kTitleBarHeight +
// 60.
Cell ShortcutCell(std::size_t index, int width, int height) {
    const int columns = std::max(1, width / kShortcutWidth);
    const int cell_width = width / columns;
    const int column = static_cast<int>(index % static_cast<std::size_t>(columns));
    const int row = static_cast<int>(index / static_cast<std::size_t>(columns));
    const int left = column * cell_width;
    const int top = user::kTitleBarHeight + row * kShortcutHeight;
    // The last column ends at the screen edge and takes the leftover pixels: with width 250 the
    // third column spans 166 to 250 rather than to 249.
    const int right = column == columns - 1 ? width : left + cell_width;
    // A cell counts as shown only if its whole height fits, so a row that would be cut off is
    // hidden, not clipped.
    return {RECT{left, top, right, top + kShortcutHeight}, top + kShortcutHeight <= height};
}

user::Screen StartScreen(const std::vector<InstalledProgram>& programs, int width, int height) {
    user::WindowNode window;
    window.hwnd = Handle(kStartWindow);
    window.class_name = u"Start";
    window.kind = "window";
    window.rect = RECT{0, user::kTitleBarHeight, width, height};
    window.text = u"Start";
    window.visible = true;
    window.enabled = true;
    // Shortcut handles are kStartWindow + 1 + i and ids are i + 1, the numbering ProgramOfShortcut
    // undoes.
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const Cell cell = ShortcutCell(i, width, height);
        user::WindowNode shortcut;
        shortcut.hwnd = Handle(kStartWindow + 1 + i);
        shortcut.class_name = u"Shortcut";
        shortcut.kind = "shortcut";
        shortcut.id = static_cast<int>(i + 1);
        shortcut.rect = cell.rect;
        shortcut.text = platform::Utf8ToUtf16(programs[i].name);
        // A shortcut that does not fit stays in the tree, marked invisible, so node indices keep
        // matching program indices.
        shortcut.visible = cell.shown;
        shortcut.enabled = true;
        window.children.push_back(std::move(shortcut));
    }
    if (programs.empty()) {
        user::WindowNode note;
        // The note takes the first shortcut handle, which is free only because there are no
        // shortcuts.
        note.hwnd = Handle(kStartWindow + 1);
        note.class_name = u"STATIC";
        note.kind = "static";
        note.rect = RECT{8, user::kTitleBarHeight + 8, width - 8, user::kTitleBarHeight + 21};
        note.text = u"No programs are installed.";
        note.visible = true;
        note.enabled = true;
        window.children.push_back(std::move(note));
    }
    user::Screen screen;
    screen.width = width;
    screen.height = height;
    screen.foreground = window.hwnd;
    screen.windows.push_back(std::move(window));
    screen.title_bar.title = u"Start";
    screen.shell = true;
    return screen;
}

}  // namespace

StartScreenPicture DrawStartScreen(const std::vector<InstalledProgram>& programs, int width,
                                   int height) {
    const user::Screen screen = StartScreen(programs, width, height);
    // The screen is serialised and parsed back so fields the window system lacks can be added;
    // this relies on the shortcuts being the first window's children in the order StartScreen
    // appended them.
    Json json = Json::parse(user::ScreenToJson(screen));
    // What the window system does not know of: the program behind each shortcut and its icon,
    // which comes from that program's own file.
    Json& shortcuts = json["windows"][0]["children"];
    for (std::size_t i = 0; i < programs.size(); ++i) {
        Json& node = shortcuts[i];
        node["program"] = programs[i].file;
        // A zero icon means the program has none, and its node then gets no "image".
        if (programs[i].icon != 0) {
            node["image"] = Json{{"kind", "icon"},
                                 {"id", programs[i].icon},
                                 {"width", kShortcutIconSize},
                                 {"height", kShortcutIconSize},
                                 {"module", programs[i].file}};
        }
    }
    // The text picture is rendered from the Screen struct, which lacks the program and image
    // fields added above.
    return {std::move(json), user::RenderScreen(screen)};
}

std::optional<std::string> ProgramAt(const std::vector<InstalledProgram>& programs, int width,
                                     int height, int x, int y) {
    // Cells are half-open, so a tap on a right or bottom edge belongs to the next cell (width 240,
    // x 80 is column 1); hidden cells never match, so a tap below the last full row gives nullopt.
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const Cell cell = ShortcutCell(i, width, height);
        if (cell.shown && x >= cell.rect.left && x < cell.rect.right && y >= cell.rect.top &&
            y < cell.rect.bottom) {
            return programs[i].file;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProgramOfShortcut(const std::vector<InstalledProgram>& programs,
                                             int id) {
    // Ids count from 1 as StartScreen assigns them; 0, negative ids and ids past the list give
    // nullopt.
    if (id < 1 || static_cast<std::size_t>(id) > programs.size()) {
        return std::nullopt;
    }
    return programs[static_cast<std::size_t>(id) - 1].file;
}

}  // namespace handheld::daemon

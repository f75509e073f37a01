// The plain-text picture of the screen: a character grid of what is shown, and an outline of
// every visible window with its controls.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/gdi.h"
#include "platform/host/screen.h"
#include "platform/host/strings.h"

namespace platform::user {
namespace {

// A 240×320 screen makes a grid of 40 columns by 24 rows, because 320 / 13 is 24 with the
// remainder dropped.
constexpr int kCellWidth = 6;  // pixels per character cell
constexpr int kCellHeight = 13;

// A character grid stored row by row, columns times rows cells, each starting as a space. Each
// UTF-16 unit fills one cell.
class Grid {
  public:
    Grid(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows), u' ') {}

    // Writes up to max_width units of text starting at the column. Cells outside the grid are
    // skipped, but they still count toward max_width. For example, Put(38, 0, u"hello", 5) on a
    // 40-column grid writes "he" into columns 38 and 39. A row outside the grid is ignored whole.
    void Put(int column, int row, std::u16string_view text, int max_width) {
        if (row < 0 || row >= rows_) {
            return;
        }
        for (int i = 0; i < static_cast<int>(text.size()) && i < max_width; ++i) {
            const int c = column + i;
            if (c >= 0 && c < columns_) {
                cells_[static_cast<std::size_t>(row * columns_ + c)] =
                    text[static_cast<std::size_t>(i)];
            }
        }
    }

    // A width or height of zero or less fills nothing.
    void Fill(int column, int row, int width, int height, char16_t c) {
        for (int r = row; r < row + height; ++r) {
            Put(column, r, std::u16string(static_cast<std::size_t>(std::max(width, 0)), c), width);
        }
    }

    // The title of a window at the very top goes into the top border.
    void SetTopTitle(std::u16string title) { top_title_ = std::move(title); }

    // Frames the grid with '+', '-' and '|'. With a title, the top border becomes "= title ="
    // padded with '-' or cut to the column count. For example, 10 columns and the title "Hi" give
    // "+= Hi =----+".
    std::string ToString() const {
        std::string out;
        const std::string border =
            "+" + std::string(static_cast<std::size_t>(columns_), '-') + "+\n";
        if (top_title_.empty()) {
            out += border;
        } else {
            std::u16string top = u"= " + top_title_ + u" =";
            top.resize(static_cast<std::size_t>(columns_), u'-');
            out += "+" + Utf16ToUtf8(top) + "+\n";
        }
        for (int r = 0; r < rows_; ++r) {
            std::u16string line(cells_.begin() + r * columns_, cells_.begin() + (r + 1) * columns_);
            out += "|" + Utf16ToUtf8(line) + "|\n";
        }
        out += border;
        return out;
    }

  private:
    int columns_;
    int rows_;
    std::vector<char16_t> cells_;
    std::u16string top_title_;
};

// Edits and combo boxes get only the opening bracket; Draw pads the field and closes it. Kinds are
// checked before images, so a button showing an image still renders as its bracketed text.
std::u16string Mark(const WindowNode& n) {
    if (n.kind == "button") {
        return u"[" + n.text + u"]";
    }
    // A checkbox with no reported state shows as unchecked.
    if (n.kind == "checkbox") {
        return std::u16string(n.checked.value_or(0) == BST_CHECKED         ? u"[x] "
                              : n.checked.value_or(0) == BST_INDETERMINATE ? u"[-] "
                                                                           : u"[ ] ") +
               n.text;
    }
    // Any non-zero state counts as selected.
    if (n.kind == "radio") {
        return std::u16string(n.checked.value_or(0) ? u"(*) " : u"( ) ") + n.text;
    }
    if (n.kind == "edit") {
        return u"[" + n.text;
    }
    if (n.kind == "combobox") {
        return u"[" + n.text;
    }
    if (n.kind == "groupbox") {
        return u"-" + n.text + u"-";
    }
    if (n.image) {
        return Utf8ToUtf16("<" + n.image->kind + " " + std::to_string(n.image->id) + ">");
    }
    return n.text;
}

// True when the window has at least one painted text operation.
bool HasPaintedText(const WindowNode& n) {
    return std::any_of(n.painted.begin(), n.painted.end(),
                       [](const PaintOp& op) { return op.kind == "text"; });
}

// Places what the program drew with DrawText-style calls. Painted rectangles are in screen pixels,
// and they are turned into cells by integer division. Each wrapped line goes on the next row, with
// no limit from the rectangle's height. For example, centring "Hello" in a rectangle 20 cells wide
// starts it at offset (20 - 5) / 2 = 7. A line wider than the rectangle gets offset 0 and is cut
// to the width.
void DrawPainted(Grid& grid, const WindowNode& n) {
    for (const PaintOp& op : n.painted) {
        if (op.kind != "text") {
            continue;
        }
        const int col = op.rect.left / kCellWidth;
        const int width = std::max(1, (op.rect.right - op.rect.left) / kCellWidth);
        const int row = op.rect.top / kCellHeight;
        for (std::size_t i = 0; i < op.lines.size(); ++i) {
            std::u16string line = op.lines[i];
            int offset = 0;
            if (op.align == TextAlign::Center) {
                offset = std::max(0, (width - static_cast<int>(line.size())) / 2);
            } else if (op.align == TextAlign::Right) {
                offset = std::max(0, width - static_cast<int>(line.size()));
            }
            grid.Put(col + offset, row + static_cast<int>(i), line, width - offset);
        }
    }
}

// Width rounds up and height rounds down, each at least one cell. For example, a window 100 by 30
// pixels covers (100 + 5) / 6 = 17 columns and 30 / 13 = 2 rows. The control's own look is drawn
// first, then the program's painted text, then the children over both.
void Draw(Grid& grid, const WindowNode& n, bool caption = true) {
    if (!n.visible) {
        return;
    }
    const int col = n.rect.left / kCellWidth;
    const int row = n.rect.top / kCellHeight;
    const int width = std::max(1, (n.rect.right - n.rect.left + kCellWidth - 1) / kCellWidth);
    const int height = std::max(1, (n.rect.bottom - n.rect.top) / kCellHeight);
    // Dialogs, message boxes and windows blank their area, which hides windows drawn earlier
    // beneath them. A plain window gets a caption only when it has text. caption is false for the
    // foreground window under the shell, whose title goes to the title bar.
    if (n.kind == "dialog" || n.kind == "messagebox" || n.kind == "window") {
        grid.Fill(col, row, width, height, u' ');
        if (caption && (n.kind != "window" || !n.text.empty())) {
            // The caption sits on the row above the window, or in the screen's top border.
            if (row == 0) {
                grid.SetTopTitle(n.text);
            } else {
                // The caption row is filled with '=' and the title is written one cell in, framed
                // by spaces and kept within the window's width.
                grid.Fill(col, row - 1, width, 1, u'=');
                grid.Put(col + 1, row - 1, u" " + n.text + u" ", width - 2);
            }
        }
    } else if (n.kind == "edit" || n.kind == "combobox") {
        std::u16string field = Mark(n);
        const int inner = std::max(width - 1, 1);
        if (static_cast<int>(field.size()) < inner) {
            field.append(static_cast<std::size_t>(inner - static_cast<int>(field.size())), u'_');
        }
        field.resize(static_cast<std::size_t>(inner));
        field += n.kind == "combobox" ? u"v" : u"]";
        grid.Put(col, row, field, width);
    } else if (n.kind == "listbox") {
        // One item per row, no more than the rows the list has, with '>' marking the selected
        // item.
        for (int i = 0; i < static_cast<int>(n.items.size()) && i < height; ++i) {
            const bool selected = n.selection && *n.selection == i;
            grid.Put(col, row + i, (selected ? u">" : u" ") + n.items[static_cast<std::size_t>(i)],
                     width);
        }
    } else if (n.kind == "messagebox") {
        grid.Put(col, row, n.message, width);
    } else if (n.kind == "tabs") {
        // Items are laid out on one row, and the selected item is bracketed in place of the two
        // spaces around it.
        std::u16string strip;
        for (int i = 0; i < static_cast<int>(n.items.size()); ++i) {
            const bool selected = n.selection && *n.selection == i;
            strip += (selected ? u"[" : u" ") + n.items[static_cast<std::size_t>(i)] +
                     (selected ? u"]" : u" ");
        }
        grid.Put(col, row, strip, width);
    } else if (n.kind == "static" && HasPaintedText(n)) {
        // What the program drew covers the control's own text.
    } else {
        // Wrapped text of statics over the rows they have.
        std::u16string text = Mark(n);
        // The text is cut into chunks the width of the control, one per row, until the rows or the
        // text run out.
        for (int r = 0; r < height && !text.empty(); ++r) {
            grid.Put(col, row + r, text, width);
            text.erase(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(width)));
        }
    }
    DrawPainted(grid, n);
    for (const WindowNode& child : n.children) {
        Draw(grid, child);
    }
}

// Drops each '&' and keeps the character after it, so "&File" gives "File" and "&&" gives "&". A
// trailing '&' is kept.
std::u16string WithoutPrefixes(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// Drawn only under the shell, after the windows, so it covers them. The title bar takes row 0 with
// an '=' rule on row 1. The menu bar takes the last row with a '-' rule above it.
void DrawChrome(Grid& grid, const Screen& s) {
    if (!s.shell) {
        return;
    }
    const int columns = std::max(s.width / kCellWidth, 1);
    const int rows = std::max(s.height / kCellHeight, 1);
    if (s.title_bar.visible) {
        grid.Fill(0, 0, columns, 1, u' ');
        std::u16string left = (s.title_bar.start_icon ? u"[Start] " : u"") + s.title_bar.title;
        grid.Put(0, 0, left, columns);
        const std::u16string button = s.title_bar.button == IDOK       ? u"[ok]"
                                      : s.title_bar.button == IDCANCEL ? u"[X]"
                                                                       : u"";
        // The ok or close button is written so that it ends at the last column.
        grid.Put(columns - static_cast<int>(button.size()), 0, button, columns);
        grid.Fill(0, 1, columns, 1, u'=');
    }
    if (!s.menu_bar) {
        return;
    }
    const MenuBar& bar = *s.menu_bar;
    const int row = rows - 1;
    grid.Fill(0, row - 1, columns, 1, u'-');
    grid.Fill(0, row, columns, 1, u' ');
    for (int i = 0; i < static_cast<int>(bar.soft_keys.size()); ++i) {
        const RECT r = SoftKeyRect(s, i);
        const int col = r.left / kCellWidth;
        const int width = std::max(1, (r.right - r.left) / kCellWidth);
        std::u16string label = WithoutPrefixes(bar.soft_keys[static_cast<std::size_t>(i)].text);
        if (bar.soft_keys[static_cast<std::size_t>(i)].popup) {
            label += u" ^";
        }
        // Soft keys whose rectangle starts in the right half of the screen are aligned to the
        // right edge of their rectangle.
        const int offset =
            r.left >= s.width / 2 ? std::max(0, width - static_cast<int>(label.size())) : 0;
        grid.Put(col + offset, row, label, width - offset);
    }
    if (bar.sip_button) {
        grid.Put(columns / 2 - 2, row, u"[kb]", 4);
    }
    // The open menu's items are stacked so the last one sits just above the '-' rule. For example,
    // on 24 rows, 3 items go on rows 19 to 21, the rule on row 22 and the soft keys on row 23.
    if (bar.open >= 0 && bar.open < static_cast<int>(bar.soft_keys.size())) {
        const auto& items = bar.soft_keys[static_cast<std::size_t>(bar.open)].items;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            const RECT r = OpenMenuItemRect(s, i);
            const int col = r.left / kCellWidth;
            const int width = (r.right - r.left) / kCellWidth;
            const int item_row = rows - 2 - static_cast<int>(items.size()) + i;
            const MenuEntry& e = items[static_cast<std::size_t>(i)];
            std::u16string text = e.separator
                                      ? std::u16string(static_cast<std::size_t>(width - 2), u'-')
                                      : (e.checked ? u"*" : u" ") + WithoutPrefixes(e.text) +
                                            (e.grayed ? u" (off)" : u"") + (e.popup ? u" >" : u"");
            // The item text is padded or cut to fit between the two '|' borders of the item's
            // rectangle.
            text.resize(static_cast<std::size_t>(std::max(width - 2, 0)), u' ');
            grid.Put(col, item_row, u"|" + text + u"|", width);
        }
    }
}

// Formats a COLORREF as "#RRGGBB", which is seven characters plus the terminator.
std::string Hex(COLORREF c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return buffer;
}

// A window or operation with no font reported is described as the system font.
std::string FontText(const std::optional<FontRef>& f) {
    if (!f) {
        return "system font";
    }
    return "\"" + Utf16ToUtf8(f->face) + "\" " + std::to_string(f->height) + " weight " +
           std::to_string(f->weight);
}

// Entries are separated by commas. A separator is "-", a popup shows its submenu in brackets, and
// a command shows its quoted text, id and any grayed or checked state.
std::string MenuText(const std::vector<MenuEntry>& entries) {
    std::string out;
    for (const MenuEntry& e : entries) {
        out += out.empty() ? "" : ", ";
        if (e.separator) {
            out += "-";
        } else if (e.popup) {
            out += "\"" + Utf16ToUtf8(e.text) + "\" [" + MenuText(e.items) + "]";
        } else {
            out += "\"" + Utf16ToUtf8(e.text) + "\" " + std::to_string(e.id);
            out += e.grayed ? " grayed" : "";
            out += e.checked ? " checked" : "";
        }
    }
    return out;
}

// One line per window, indented two spaces per depth, with only the attributes that are set. For
// example: `  button 1 "OK" @10,20 60x25 focus`. Its painted operations follow, indented one step
// deeper, then its children, described recursively.
std::string Describe(const WindowNode& n, const Screen& s, int depth) {
    std::ostringstream out;
    out << std::string(static_cast<std::size_t>(depth * 2), ' ') << n.kind;
    if (n.id != 0) {
        out << ' ' << n.id;
    }
    if (n.template_id != 0) {
        out << " (template " << n.template_id << ')';
    }
    // A message box shows its caption and text. Only the four standard icons are named; any other
    // value names none.
    if (n.kind == "messagebox") {
        out << " caption \"" << Utf16ToUtf8(n.text) << "\" text \"" << Utf16ToUtf8(n.message)
            << "\"";
        if (n.icon == MB_ICONHAND) {
            out << " icon hand";
        } else if (n.icon == MB_ICONEXCLAMATION) {
            out << " icon exclamation";
        } else if (n.icon == MB_ICONASTERISK) {
            out << " icon asterisk";
        } else if (n.icon == MB_ICONQUESTION) {
            out << " icon question";
        }
    } else if (!n.text.empty()) {
        out << " \"" << Utf16ToUtf8(n.text) << '"';
    }
    if (n.checked) {
        out << (*n.checked == BST_CHECKED         ? " checked"
                : *n.checked == BST_INDETERMINATE ? " indeterminate"
                                                  : " unchecked");
    }
    if (n.image) {
        out << ' ' << n.image->kind << ' ' << n.image->id;
    }
    // The selected item is marked with '*' before its quotes.
    if (!n.items.empty() || n.selection) {
        out << " items [";
        for (std::size_t i = 0; i < n.items.size(); ++i) {
            out << (i ? ", " : "")
                << (n.selection && *n.selection == static_cast<int>(i) ? "*" : "") << '"'
                << Utf16ToUtf8(n.items[i]) << '"';
        }
        out << ']';
    }
    // Screen position and size in pixels.
    out << " @" << n.rect.left << ',' << n.rect.top << ' ' << (n.rect.right - n.rect.left) << 'x'
        << (n.rect.bottom - n.rect.top);
    if (!n.visible) {
        out << " hidden";
    }
    if (!n.enabled) {
        out << " disabled";
    }
    if (n.focused) {
        out << " focus";
    }
    if (n.hwnd == s.foreground) {
        out << " foreground";
    }
    if (n.font) {
        out << " font " << FontText(n.font);
    }
    if (n.colors) {
        out << " colors text " << Hex(n.colors->text) << " on " << Hex(n.colors->text_background)
            << " background " << Hex(n.colors->background);
    }
    out << '\n';
    const std::string indent(static_cast<std::size_t>(depth * 2 + 2), ' ');
    for (const PaintOp& op : n.painted) {
        out << indent << "painted " << op.kind;
        if (op.kind == "text") {
            out << " \"" << Utf16ToUtf8(op.text) << "\" " << FontText(op.font) << " color "
                << Hex(op.color);
            if (op.background) {
                out << " on " << Hex(*op.background);
            }
        } else if (op.kind == "fill") {
            out << ' ' << Hex(op.color);
        } else if (op.image) {
            out << ' ' << op.image->kind << ' ' << op.image->id;
        }
        out << " @" << op.rect.left << ',' << op.rect.top << ' ' << (op.rect.right - op.rect.left)
            << 'x' << (op.rect.bottom - op.rect.top) << '\n';
    }
    for (const WindowNode& child : n.children) {
        out << Describe(child, s, depth + 1);
    }
    return out.str();
}

}  // namespace

// Builds the grid, then a text summary of the shell, then an outline of every window. Windows are
// drawn from the last in the list to the first, so the first listed ends up on top.
std::string RenderScreen(const Screen& screen) {
    Grid grid(std::max(screen.width / kCellWidth, 1), std::max(screen.height / kCellHeight, 1));
    for (auto it = screen.windows.rbegin(); it != screen.windows.rend(); ++it) {
        Draw(grid, *it, !(screen.shell && it->hwnd == screen.foreground));
    }
    DrawChrome(grid, screen);
    std::string out = grid.ToString();
    if (screen.shell) {
        out += "title bar \"" + Utf16ToUtf8(screen.title_bar.title) + "\"";
        out += screen.title_bar.button == IDOK       ? " button ok"
               : screen.title_bar.button == IDCANCEL ? " button X"
                                                     : "";
        // The start icon and the title bar are mentioned only when hidden.
        out += screen.title_bar.start_icon ? "" : " start icon hidden";
        out += screen.title_bar.visible ? "" : " hidden";
        out += '\n';
        if (screen.menu_bar) {
            out += "menu bar [" + MenuText(screen.menu_bar->soft_keys) + "]";
            out += screen.menu_bar->sip_button ? " input panel button" : "";
            // A negative index means no menu is open.
            if (screen.menu_bar->open >= 0) {
                out += " open " + std::to_string(screen.menu_bar->open);
            }
            out += '\n';
        }
    }
    if (screen.windows.empty()) {
        out += "(no window on the screen)\n";
    }
    for (const WindowNode& w : screen.windows) {
        out += Describe(w, screen, 0);
    }
    return out;
}

}  // namespace platform::user

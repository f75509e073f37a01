// The plain-text picture of the screen: a character grid of what is shown, and an outline of
// every visible window with its controls.
#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/screen.h"
#include "platform/strings.h"

namespace platform::user {
namespace {

constexpr int kCellWidth = 6;  // pixels per character cell
constexpr int kCellHeight = 13;

class Grid {
  public:
    Grid(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows), u' ') {}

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

    void Fill(int column, int row, int width, int height, char16_t c) {
        for (int r = row; r < row + height; ++r) {
            Put(column, r, std::u16string(static_cast<std::size_t>(std::max(width, 0)), c), width);
        }
    }

    // The title of a window at the very top goes into the top border.
    void SetTopTitle(std::u16string title) { top_title_ = std::move(title); }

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

std::u16string Mark(const WindowNode& n) {
    if (n.kind == "button") {
        return u"[" + n.text + u"]";
    }
    if (n.kind == "checkbox") {
        return std::u16string(n.checked.value_or(0) == BST_CHECKED         ? u"[x] "
                              : n.checked.value_or(0) == BST_INDETERMINATE ? u"[-] "
                                                                           : u"[ ] ") +
               n.text;
    }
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

void Draw(Grid& grid, const WindowNode& n) {
    if (!n.visible) {
        return;
    }
    const int col = n.rect.left / kCellWidth;
    const int row = n.rect.top / kCellHeight;
    const int width = std::max(1, (n.rect.right - n.rect.left + kCellWidth - 1) / kCellWidth);
    const int height = std::max(1, (n.rect.bottom - n.rect.top) / kCellHeight);
    if (n.kind == "dialog" || n.kind == "messagebox" || n.kind == "window") {
        grid.Fill(col, row, width, height, u' ');
        if (n.kind != "window" || !n.text.empty()) {
            // The caption sits on the row above the window, or in the screen's top border.
            if (row == 0) {
                grid.SetTopTitle(n.text);
            } else {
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
        for (int i = 0; i < static_cast<int>(n.items.size()) && i < height; ++i) {
            const bool selected = n.selection && *n.selection == i;
            grid.Put(col, row + i, (selected ? u">" : u" ") + n.items[static_cast<std::size_t>(i)],
                     width);
        }
    } else if (n.kind == "messagebox") {
        grid.Put(col, row, n.message, width);
    } else {
        // Wrapped text of statics over the rows they have.
        std::u16string text = Mark(n);
        for (int r = 0; r < height && !text.empty(); ++r) {
            grid.Put(col, row + r, text, width);
            text.erase(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(width)));
        }
    }
    for (const WindowNode& child : n.children) {
        Draw(grid, child);
    }
}

std::string Describe(const WindowNode& n, const Screen& s, int depth) {
    std::ostringstream out;
    out << std::string(static_cast<std::size_t>(depth * 2), ' ') << n.kind;
    if (n.id != 0) {
        out << ' ' << n.id;
    }
    if (n.template_id != 0) {
        out << " (template " << n.template_id << ')';
    }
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
    if (!n.items.empty() || n.selection) {
        out << " items [";
        for (std::size_t i = 0; i < n.items.size(); ++i) {
            out << (i ? ", " : "")
                << (n.selection && *n.selection == static_cast<int>(i) ? "*" : "") << '"'
                << Utf16ToUtf8(n.items[i]) << '"';
        }
        out << ']';
    }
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
    out << '\n';
    for (const WindowNode& child : n.children) {
        out << Describe(child, s, depth + 1);
    }
    return out.str();
}

}  // namespace

std::string RenderScreen(const Screen& screen) {
    Grid grid(std::max(screen.width / kCellWidth, 1), std::max(screen.height / kCellHeight, 1));
    for (auto it = screen.windows.rbegin(); it != screen.windows.rend(); ++it) {
        Draw(grid, *it);
    }
    std::string out = grid.ToString();
    if (screen.windows.empty()) {
        out += "(no window on the screen)\n";
    }
    for (const WindowNode& w : screen.windows) {
        out += Describe(w, screen, 0);
    }
    return out;
}

}  // namespace platform::user

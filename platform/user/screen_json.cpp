// The screen as JSON, for the display link and the `handheld screen --json` view.
#include <nlohmann/json.hpp>

#include "platform/host/screen.h"
#include "platform/host/strings.h"

namespace platform::user {
namespace {

// Converts edges to origin and size. For example, {left 10, top 20, right 110, bottom 45} gives x
// 10, y 20, width 100, height 25.
nlohmann::json RectJson(const RECT& r) {
    return {{"x", r.left}, {"y", r.top}, {"width", r.right - r.left}, {"height", r.bottom - r.top}};
}

// The face name is converted from UTF-16. The other fields are written as stored.
nlohmann::json FontJson(const FontRef& f) {
    return {{"face", Utf16ToUtf8(f.face)},  {"height", f.height},
            {"weight", f.weight},           {"italic", f.italic},
            {"charset", f.charset},         {"pitch_and_family", f.pitch_and_family},
            {"char_height", f.char_height}, {"average_width", f.average_width},
            {"line_height", f.line_height}};
}

// Left, and any value that matches no case, falls out of the switch to the closing "left".
const char* AlignName(TextAlign align) {
    switch (align) {
        case TextAlign::Center:
            return "center";
        case TextAlign::Right:
            return "right";
        case TextAlign::Left:
            break;
    }
    return "left";
}

// Top, and any value that matches no case, falls out of the switch to "top".
const char* VerticalAlignName(VerticalAlign align) {
    switch (align) {
        case VerticalAlign::Middle:
            return "middle";
        case VerticalAlign::Bottom:
            return "bottom";
        case VerticalAlign::Top:
            break;
    }
    return "top";
}

// A message box's icon as the page names its pictures; empty for none.
const char* IconName(UINT icon) {
    // The value is compared whole. Only these four exact values are named; any other value,
    // including 0 and an icon combined with other bits, gives the empty string.
    switch (icon) {
        case MB_ICONHAND:
            return "stop";
        case MB_ICONQUESTION:
            return "question";
        case MB_ICONEXCLAMATION:
            return "exclamation";
        case MB_ICONASTERISK:
            return "information";
        default:
            return "";
    }
}

// Always returns an array, which is empty when there are no lines.
nlohmann::json LinesJson(const std::vector<std::u16string>& lines) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& line : lines) {
        out.push_back(Utf16ToUtf8(line));
    }
    return out;
}

// The flag keys appear only when true, so a missing key means false. Every entry carries text and
// id, popups included. A popup's submenu is written recursively under "items".
nlohmann::json MenuJson(const std::vector<MenuEntry>& entries) {
    nlohmann::json out = nlohmann::json::array();
    for (const MenuEntry& e : entries) {
        nlohmann::json j{{"text", Utf16ToUtf8(e.text)}, {"id", e.id}};
        if (e.separator) {
            j["separator"] = true;
        }
        if (e.grayed) {
            j["grayed"] = true;
        }
        if (e.checked) {
            j["checked"] = true;
        }
        if (e.popup) {
            j["items"] = MenuJson(e.items);
        }
        out.push_back(std::move(j));
    }
    return out;
}

// Handles are written as unsigned integers, the same numbers used for "foreground", "focus" and a
// menu bar's "owner".
nlohmann::json ToJson(const WindowNode& n) {
    nlohmann::json j;
    j["hwnd"] = reinterpret_cast<std::uintptr_t>(n.hwnd);
    j["class"] = Utf16ToUtf8(n.class_name);
    j["kind"] = n.kind;
    j["id"] = n.id;
    j["rect"] = RectJson(n.rect);
    j["text"] = Utf16ToUtf8(n.text);
    j["visible"] = n.visible;
    j["enabled"] = n.enabled;
    j["focused"] = n.focused;
    // Written only for controls that report a check state. The stored number is written as is.
    if (n.checked) {
        j["checked"] = *n.checked;
    }
    // Items and selection go together. A control with a selection but no items gets an empty list,
    // and one with items but no selection gets -1.
    if (!n.items.empty() || n.selection) {
        nlohmann::json items = nlohmann::json::array();
        for (const auto& item : n.items) {
            items.push_back(Utf16ToUtf8(item));
        }
        j["items"] = items;
        j["selection"] = n.selection.value_or(-1);
    }
    if (n.image) {
        j["image"] = {{"kind", n.image->kind},
                      {"id", n.image->id},
                      {"width", n.image->width},
                      {"height", n.image->height}};
    }
    if (n.border) {
        j["border"] = true;
    }
    if (n.default_button) {
        j["default_button"] = true;
    }
    if (n.align) {
        j["align"] = AlignName(*n.align);
    }
    if (n.multiline) {
        j["multiline"] = true;
    }
    if (n.no_prefix) {
        j["no_prefix"] = true;
    }
    // The wrapped lines and their widths are written only together, and only when there is at
    // least one line.
    if (!n.lines.empty()) {
        j["lines"] = LinesJson(n.lines);
        j["line_widths"] = n.line_widths;
    }
    if (n.template_id != 0) {
        j["template_id"] = n.template_id;
    }
    // Only message boxes carry the message text and icon name. For them, "text" is the caption.
    if (n.kind == "messagebox") {
        j["message"] = Utf16ToUtf8(n.message);
        j["icon"] = IconName(n.icon);
    }
    if (n.font) {
        j["font"] = FontJson(*n.font);
    }
    // Present only when the window holds recorded colours; QueryColors drops the record when it
    // equals the defaults.
    if (n.colors) {
        j["colors"] = {{"text", n.colors->text},
                       {"text_background", n.colors->text_background},
                       {"background", n.colors->background}};
    }
    // Text operations carry their text, wrapped lines, alignment and optional font and background.
    // Text and fill operations carry a colour. Any operation with an image gets its kind and id.
    // The rectangle of every operation is written.
    if (!n.painted.empty()) {
        nlohmann::json painted = nlohmann::json::array();
        for (const PaintOp& op : n.painted) {
            nlohmann::json p{{"kind", op.kind}, {"rect", RectJson(op.rect)}};
            if (op.kind == "text") {
                p["text"] = Utf16ToUtf8(op.text);
                p["lines"] = LinesJson(op.lines);
                p["line_widths"] = op.line_widths;
                p["align"] = AlignName(op.align);
                p["valign"] = VerticalAlignName(op.valign);
                if (op.font) {
                    p["font"] = FontJson(*op.font);
                }
                if (op.background) {
                    p["background"] = *op.background;
                }
            }
            if (op.kind == "text" || op.kind == "fill") {
                p["color"] = op.color;
            }
            if (op.image) {
                p["image"] = {{"kind", op.image->kind}, {"id", op.image->id}};
            }
            painted.push_back(std::move(p));
        }
        j["painted"] = painted;
    }
    // Always written, so a window without children gets an empty array rather than no key.
    nlohmann::json children = nlohmann::json::array();
    for (const WindowNode& child : n.children) {
        children.push_back(ToJson(child));
    }
    j["children"] = children;
    return j;
}

}  // namespace

// Produces compact JSON with no indentation. "menu_bar" is present only when a menu bar is shown,
// while "title_bar" and "shell" are always written.
std::string ScreenToJson(const Screen& screen) {
    nlohmann::json j;
    j["width"] = screen.width;
    j["height"] = screen.height;
    j["foreground"] = reinterpret_cast<std::uintptr_t>(screen.foreground);
    j["focus"] = reinterpret_cast<std::uintptr_t>(screen.focus);
    nlohmann::json windows = nlohmann::json::array();
    for (const WindowNode& w : screen.windows) {
        windows.push_back(ToJson(w));
    }
    j["windows"] = windows;
    j["shell"] = screen.shell;
    j["title_bar"] = {{"visible", screen.title_bar.visible},
                      {"title", Utf16ToUtf8(screen.title_bar.title)},
                      {"button", screen.title_bar.button},
                      {"start_icon", screen.title_bar.start_icon}};
    if (screen.menu_bar) {
        j["menu_bar"] = {{"owner", reinterpret_cast<std::uintptr_t>(screen.menu_bar->owner)},
                         {"soft_keys", MenuJson(screen.menu_bar->soft_keys)},
                         {"sip_button", screen.menu_bar->sip_button},
                         {"open", screen.menu_bar->open}};
    }
    return j.dump();
}

}  // namespace platform::user

// The screen as JSON, for the display link and the `handheld screen --json` view.
#include <nlohmann/json.hpp>

#include "platform/screen.h"
#include "platform/strings.h"

namespace platform::user {
namespace {

nlohmann::json ToJson(const WindowNode& n) {
    nlohmann::json j;
    j["hwnd"] = reinterpret_cast<std::uintptr_t>(n.hwnd);
    j["class"] = Utf16ToUtf8(n.class_name);
    j["kind"] = n.kind;
    j["id"] = n.id;
    j["rect"] = {{"x", n.rect.left},
                 {"y", n.rect.top},
                 {"width", n.rect.right - n.rect.left},
                 {"height", n.rect.bottom - n.rect.top}};
    j["style"] = n.style;
    j["text"] = Utf16ToUtf8(n.text);
    j["visible"] = n.visible;
    j["enabled"] = n.enabled;
    j["focused"] = n.focused;
    if (n.checked) {
        j["checked"] = *n.checked;
    }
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
    if (n.template_id != 0) {
        j["template_id"] = n.template_id;
    }
    if (n.kind == "messagebox") {
        j["message"] = Utf16ToUtf8(n.message);
        j["icon"] = n.icon;
    }
    nlohmann::json children = nlohmann::json::array();
    for (const WindowNode& child : n.children) {
        children.push_back(ToJson(child));
    }
    j["children"] = children;
    return j;
}

}  // namespace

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
    return j.dump();
}

}  // namespace platform::user

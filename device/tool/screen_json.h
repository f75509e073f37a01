// Reading the device's screen as GET /api/screen answers it (device/daemon/API.md, "The
// display"): the controls of its windows, its soft keys and menus, its message box.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace handheld {

// A text field of a node; "" when it is missing or not a text.
std::string TextOf(const nlohmann::json& node, const char* field);

// The control `id` of a window's snapshot, depth first; null when there is none.
const nlohmann::json* FindControl(const nlohmann::json& node, int id);

// The control `id` in the windows of a screen answer, front first.
const nlohmann::json* FindOnScreen(const nlohmann::json& answer, int id);

// The first message box among the screen's windows; null when none is up.
const nlohmann::json* FindMessageBox(const nlohmann::json& answer);

// A label as people and scripts name it: without '&' markers, in lower case.
std::string LabelKey(std::string_view label);

// What a `menu` choice names on the screen, looked for as the shell looks for it (an item of the
// open popup, a soft key, then any command item), labels compared by LabelKey. `text` is the
// entry's own label, `id` its command (0 for a popup soft key).
struct MenuMatch {
    std::string text;
    int id = 0;
};
std::optional<MenuMatch> FindMenuEntry(const nlohmann::json& answer, std::string_view label);
std::optional<MenuMatch> FindMenuCommand(const nlohmann::json& answer, int id);

// The soft keys and their items, one line each ("  soft key \"OK\" (id 1)"), for a choice that
// names none of them.
std::string DescribeMenu(const nlohmann::json& answer);

}  // namespace handheld

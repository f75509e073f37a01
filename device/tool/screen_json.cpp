/*
 * Queries a JSON snapshot whose "screen" holds a "windows" array and a "menu_bar" with "soft_keys"
 * and an "open" index. Field is the shared accessor: it returns a member only when the node is an
 * object, the key exists and the member has the wanted type. A missing or mistyped part therefore
 * gives null or -1 instead of an exception. Controls are searched through nested "children", and
 * menus through soft keys and their "items" popups, with labels compared by LabelKey.
 */
#include "screen_json.h"

#include <cctype>

namespace handheld {
namespace {

using Json = nlohmann::json;

// is is a Json type test such as is_array, called on the found member through the pointer to
// member.
const Json* Field(const Json& node, const char* name, bool (Json::*is)() const) {
    if (!node.is_object()) {
        return nullptr;
    }
    const auto it = node.find(name);
    return it != node.end() && ((*it).*is)() ? &*it : nullptr;
}

const Json* Windows(const Json& answer) {
    const Json* screen = Field(answer, "screen", &Json::is_object);
    return screen != nullptr ? Field(*screen, "windows", &Json::is_array) : nullptr;
}

const Json* SoftKeys(const Json& answer) {
    const Json* screen = Field(answer, "screen", &Json::is_object);
    const Json* bar = screen != nullptr ? Field(*screen, "menu_bar", &Json::is_object) : nullptr;
    return bar != nullptr ? Field(*bar, "soft_keys", &Json::is_array) : nullptr;
}

int OpenPopup(const Json& answer) {
    const Json* screen = Field(answer, "screen", &Json::is_object);
    const Json* bar = screen != nullptr ? Field(*screen, "menu_bar", &Json::is_object) : nullptr;
    const Json* open = bar != nullptr ? Field(*bar, "open", &Json::is_number_integer) : nullptr;
    // Returns -1 when no popup index is given, and FindMenuEntry then skips the open-popup search.
    return open != nullptr ? open->get<int>() : -1;
}

const Json* Items(const Json& entry) {
    return Field(entry, "items", &Json::is_array);
}

bool Separator(const Json& entry) {
    return entry.is_object() && entry.value("separator", false);
}

MenuMatch Match(const Json& entry) {
    // An entry with items is a popup and reports id 0; a command reports its id, or 0 when it has
    // none.
    return {TextOf(entry, "text"), Items(entry) != nullptr ? 0 : entry.value("id", 0)};
}

// A command item (not a popup) among `entries` and their popups whose label is `key`.
const Json* FindCommand(const Json& entries, const std::string& key) {
    // The walk is depth-first, so the first match in document order wins. Popup labels never
    // match, only the commands inside them.
    for (const Json& entry : entries) {
        if (Separator(entry)) {
            continue;
        }
        if (const Json* items = Items(entry)) {
            if (const Json* found = FindCommand(*items, key)) {
                return found;
            }
        } else if (LabelKey(TextOf(entry, "text")) == key) {
            return &entry;
        }
    }
    return nullptr;
}

const Json* FindCommandId(const Json& entries, int id) {
    for (const Json& entry : entries) {
        if (Separator(entry)) {
            continue;
        }
        if (const Json* items = Items(entry)) {
            if (const Json* found = FindCommandId(*items, id)) {
                return found;
            }
        } else if (entry.value("id", 0) == id) {
            return &entry;
        }
    }
    return nullptr;
}

void DescribeEntries(const Json& entries, const std::string& indent, const char* what,
                     std::string& out) {
    for (const Json& entry : entries) {
        if (Separator(entry)) {
            continue;
        }
        std::string plain;
        // '&' marks are dropped for display, so "&Save" prints as "Save".
        for (const char c : TextOf(entry, "text")) {
            if (c != '&') {
                plain += c;
            }
        }
        out += indent + what + " \"" + plain + "\"";
        if (const Json* items = Items(entry)) {
            out += "\n";
            // Each popup level indents its items by two more spaces.
            DescribeEntries(*items, indent + "  ", "item", out);
        } else {
            out += " (id " + std::to_string(entry.value("id", 0)) + ")" +
                   (entry.value("grayed", false) ? ", grayed" : "") + "\n";
        }
    }
}

}  // namespace

std::string TextOf(const Json& node, const char* field) {
    const Json* text = Field(node, field, &Json::is_string);
    return text != nullptr ? text->get<std::string>() : std::string();
}

const Json* FindControl(const Json& node, int id) {
    if (!node.is_object()) {
        return nullptr;
    }
    // Checks the node before its children, depth-first. A node without an id counts as 0, so
    // searching for 0 matches the first such node.
    if (node.value("id", 0) == id) {
        return &node;
    }
    if (const Json* children = Field(node, "children", &Json::is_array)) {
        for (const Json& child : *children) {
            if (const Json* found = FindControl(child, id)) {
                return found;
            }
        }
    }
    return nullptr;
}

const Json* FindOnScreen(const Json& answer, int id) {
    if (const Json* windows = Windows(answer)) {
        for (const Json& window : *windows) {
            if (const Json* found = FindControl(window, id)) {
                return found;
            }
        }
    }
    return nullptr;
}

const Json* FindMessageBox(const Json& answer) {
    if (const Json* windows = Windows(answer)) {
        for (const Json& window : *windows) {
            if (TextOf(window, "kind") == "messagebox") {
                return &window;
            }
        }
    }
    return nullptr;
}

// "&Save" and "save" give the same key, so matches ignore case and '&' marks.
std::string LabelKey(std::string_view label) {
    std::string key;
    for (const char c : label) {
        if (c != '&') {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

std::optional<MenuMatch> FindMenuEntry(const Json& answer, std::string_view label) {
    const Json* keys = SoftKeys(answer);
    if (keys == nullptr) {
        return std::nullopt;
    }
    const std::string key = LabelKey(label);
    // The open popup is searched first, so a label found there wins over a same-named soft key or
    // an item in a closed popup.
    const int open = OpenPopup(answer);
    if (open >= 0 && static_cast<std::size_t>(open) < keys->size()) {
        if (const Json* items = Items((*keys)[static_cast<std::size_t>(open)])) {
            if (const Json* found = FindCommand(*items, key)) {
                return Match(*found);
            }
        }
    }
    for (const Json& soft_key : *keys) {
        // Next, soft keys are matched by their own labels, so a popup soft key can match here and
        // reports id 0.
        if (!Separator(soft_key) && LabelKey(TextOf(soft_key, "text")) == key) {
            return Match(soft_key);
        }
    }
    // Last, any command in any popup is matched, first in order.
    if (const Json* found = FindCommand(*keys, key)) {
        return Match(*found);
    }
    return std::nullopt;
}

std::optional<MenuMatch> FindMenuCommand(const Json& answer, int id) {
    const Json* keys = SoftKeys(answer);
    const Json* found = keys != nullptr ? FindCommandId(*keys, id) : nullptr;
    if (found == nullptr) {
        return std::nullopt;
    }
    return Match(*found);
}

std::string DescribeMenu(const Json& answer) {
    const Json* keys = SoftKeys(answer);
    // A missing list and an empty one both give the placeholder line.
    if (keys == nullptr || keys->empty()) {
        return "  (no soft keys)\n";
    }
    std::string out;
    DescribeEntries(*keys, "  ", "soft key", out);
    return out;
}

}  // namespace handheld

// Binary dialog templates (DLGTEMPLATE and DLGTEMPLATEEX) read into plain data.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "platform/user.h"

namespace platform::user {

// A menu, class or title field: either a resource ordinal or a text.
struct NameOrOrdinal {
    WORD ordinal = 0;  // when text is empty and is_ordinal
    bool is_ordinal = false;
    std::u16string text{};
};

struct DialogItem {
    DWORD help_id = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    DWORD id = 0;
    NameOrOrdinal window_class{};
    NameOrOrdinal title{};
    std::span<const std::byte> data{};  // creation data, if any
};

struct DialogTemplate {
    bool extended = false;
    DWORD help_id = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal window_class;
    std::u16string title;
    // DS_SETFONT
    WORD point_size = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::u16string font_face;
    std::vector<DialogItem> items;
};

// Reads a whole template; anything that runs past the end of `bytes` is ERROR_BAD_FORMAT.
std::expected<DialogTemplate, DWORD> ParseDialogTemplate(std::span<const std::byte> bytes);

// The class name a predefined class ordinal stands for (0x0080 Button ... 0x0085 ComboBox), or
// empty.
std::u16string PredefinedClassName(WORD ordinal);

}  // namespace platform::user

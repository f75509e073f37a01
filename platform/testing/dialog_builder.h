// Builds binary dialog templates (DLGTEMPLATE or DLGTEMPLATEEX) in memory, for tests that run
// dialogs without a resource script.
//
//   DialogBuilder dialog(u"Password", 0, 0, 160, 100);
//   dialog.Font(8, u"MS Shell Dlg")
//       .Edit(1123, 10, 10, 100, 12, ES_PASSWORD)
//       .Button(IDOK, u"OK", 10, 30, 40, 14, BS_DEFPUSHBUTTON);
//   DialogBoxIndirectParamW(nullptr, dialog.Template(), nullptr, Proc, 0);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user.h"

namespace platform::testing {

class DialogBuilder {
  public:
    DialogBuilder(std::u16string_view title, short x, short y, short cx, short cy,
                  DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME);

    // DLGTEMPLATEEX instead of DLGTEMPLATE.
    DialogBuilder& Extended(bool extended = true);
    DialogBuilder& Font(WORD points, std::u16string_view face);
    DialogBuilder& Class(std::u16string_view window_class);
    DialogBuilder& Style(DWORD style);

    // A control of a predefined class (0x0080 Button ... 0x0085 ComboBox) or a class by name;
    // the title is a text, or a resource ordinal with TitleId.
    DialogBuilder& Control(WORD class_ordinal, DWORD id, std::u16string_view title, short x,
                           short y, short cx, short cy, DWORD style, DWORD ex_style = 0);
    DialogBuilder& Control(std::u16string_view window_class, DWORD id, std::u16string_view title,
                           short x, short y, short cx, short cy, DWORD style, DWORD ex_style = 0);
    DialogBuilder& ControlWithImage(WORD class_ordinal, DWORD id, WORD resource, short x, short y,
                                    short cx, short cy, DWORD style);

    // The usual controls, visible, with the styles a resource script gives them by default.
    DialogBuilder& Static(DWORD id, std::u16string_view text, short x, short y, short cx, short cy,
                          DWORD style = SS_LEFT);
    DialogBuilder& Button(DWORD id, std::u16string_view text, short x, short y, short cx, short cy,
                          DWORD style = BS_PUSHBUTTON);
    DialogBuilder& Edit(DWORD id, short x, short y, short cx, short cy, DWORD style = 0);
    DialogBuilder& Combo(DWORD id, short x, short y, short cx, short cy,
                         DWORD style = CBS_DROPDOWNLIST);
    DialogBuilder& List(DWORD id, short x, short y, short cx, short cy, DWORD style = LBS_NOTIFY);

    // The template; valid until the builder changes or goes away.
    const DLGTEMPLATE* Template();
    const std::vector<std::byte>& Bytes();

  private:
    struct Item {
        DWORD style, ex_style;
        short x, y, cx, cy;
        DWORD id;
        WORD class_ordinal;
        std::u16string class_name;
        WORD title_ordinal;
        std::u16string title;
    };
    void Build();

    std::u16string title_;
    short x_, y_, cx_, cy_;
    DWORD style_;
    bool extended_ = false;
    WORD points_ = 0;
    std::u16string face_;
    std::u16string class_;
    std::vector<Item> items_;
    std::vector<std::byte> bytes_;
};

}  // namespace platform::testing

// The screen as a value: what the snapshot holds, its JSON form and its plain-text picture, and
// its publication to a sink when it changes.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "dialog_builder.h"
#include "platform/gdi.h"
#include "platform/host/screen.h"
#include "scripted_user.h"
#include "../window.h"

using platform::testing::DialogBuilder;
using platform::testing::ScriptedUser;
using platform::user::Screen;

namespace {

// Sets the states the snapshot tests read. Combo 14 gets Red and Green with index 1 (Green)
// selected, box 13 is checked, static 15 is hidden and button 16 is disabled. Only IDCANCEL ends
// the dialog, which is what the scripts' Escape leads to.
INT_PTR SnapshotProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SendDlgItemMessageW(dialog, 14, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Red"));
            SendDlgItemMessageW(dialog, 14, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Green"));
            SendDlgItemMessageW(dialog, 14, CB_SETCURSEL, 1, 0);
            CheckDlgButton(dialog, 13, BST_CHECKED);
            ShowWindow(GetDlgItem(dialog, 15), SW_HIDE);
            EnableWindow(GetDlgItem(dialog, 16), FALSE);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// The dialog is 160 by 246 dialog units. With base units 6 by 13 that is 160*6/4 = 240 pixels wide
// and 246*13/8 = 399.75, rounded to 400, pixels tall, the rect the first test expects. Controls 11
// to 16 are listed in this order, which is the order of the JSON children.
DialogBuilder Sample() {
    DialogBuilder b(u"Snap", 0, 0, 160, 246);
    b.Static(11, u"Password:", 4, 4, 40, 8)
        .Edit(12, 50, 4, 60, 12, ES_PASSWORD)
        .Button(13, u"Remember", 4, 20, 60, 10, BS_AUTOCHECKBOX)
        .Combo(14, 4, 34, 60, 40)
        .Static(15, u"hidden", 4, 50, 40, 8)
        .Button(16, u"Off", 4, 62, 40, 14);
    return b;
}

// The dialog `b` builds, up as a person sees it: its snapshot, taken once `draw` (when given) has
// drawn on it, before the dialog is escaped.
Screen Shown(DialogBuilder& b, const std::function<void()>& draw = {}) {
    // The Do step runs inside the dialog's modal loop while the dialog is up. It draws first, so
    // the snapshot includes the drawing, and then Escape ends the dialog. `seen` is captured by
    // reference and outlives the dialog.
    Screen seen;
    ScriptedUser user;
    user.Do([&] {
            if (draw) {
                draw();
            }
            seen = platform::user::TakeScreenSnapshot();
        })
        .Escape();
    DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, SnapshotProc, 0);
    user.Finish();
    return seen;
}

// Keeps a copy of every screen it is given, in publication order.
struct Sink : platform::user::ScreenSink {
    std::vector<Screen> published;
    void Publish(const Screen& s) override { published.push_back(s); }
};

// The snapshot is taken after typing "pw" into the password edit, while the dialog is still up.
TEST(Snapshot, HoldsWhatAPersonSees) {
    Screen seen;
    ScriptedUser user;
    user.Type(12, u"pw").Do([&] { seen = platform::user::TakeScreenSnapshot(); }).Escape();
    DialogBuilder b = Sample();
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, SnapshotProc, 0), IDCANCEL);
    user.Finish();

    // The dialog is the only window. Width and height are the screen's 240 by 320 pixels, even
    // though the dialog itself is 400 pixels tall.
    ASSERT_EQ(seen.windows.size(), 1u);
    EXPECT_EQ(seen.width, 240);
    EXPECT_EQ(seen.height, 320);
    const auto* dialog = seen.Foreground();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->kind, "dialog");
    EXPECT_EQ(dialog->text, u"Snap");
    EXPECT_EQ(dialog->rect, (RECT{0, 0, 240, 400}));
    EXPECT_EQ(seen.Find(12)->text, u"**");  // a password shows as its password characters
    // The edit keeps the focus it had while being typed into.
    EXPECT_TRUE(seen.Find(12)->focused);
    EXPECT_EQ(seen.Find(13)->kind, "checkbox");
    EXPECT_EQ(seen.Find(13)->checked, BST_CHECKED);
    EXPECT_EQ(seen.Find(14)->items, (std::vector<std::u16string>{u"Red", u"Green"}));
    EXPECT_EQ(seen.Find(14)->selection, 1);
    EXPECT_EQ(seen.Find(14)->text, u"Green");
    EXPECT_FALSE(seen.Find(15)->visible);
    EXPECT_FALSE(seen.Find(16)->enabled);
    // Static 11 spans dialog units (4,4) to (44,12). Mapped with base units 6 by 13: left 4*6/4 =
    // 6, top 4*13/8 = 6.5 rounded to 7, right 44*6/4 = 66, bottom 12*13/8 = 19.5 rounded to 20.
    EXPECT_EQ(seen.Find(11)->rect, (RECT{6, 7, 66, 20}));

    // Children keep template order: [0] static 11, [1] edit 12, [2] box 13, [3] combo 14.
    const auto json = nlohmann::json::parse(platform::user::ScreenToJson(seen));
    EXPECT_EQ(json["width"], 240);
    const auto& controls = json["windows"][0]["children"];
    EXPECT_EQ(json["windows"][0]["text"], "Snap");
    EXPECT_EQ(controls[1]["text"], "**");
    EXPECT_EQ(controls[2]["checked"], 1);
    EXPECT_EQ(controls[3]["items"][1], "Green");
    EXPECT_EQ(controls[3]["selection"], 1);
    // The JSON rect carries a width: static 11 is 40 dialog units, i.e. 40*6/4 = 60 pixels.
    EXPECT_EQ(controls[0]["rect"]["width"], 60);

    // Each fragment must appear somewhere in the picture. The hidden static is still drawn as
    // `static 15 "hidden"`, and the failure message prints the whole picture.
    const std::string picture = platform::user::RenderScreen(seen);
    for (const char* part : {"+= Snap =", "Password:", "[**", "[x] Remember", "[Green", "[Off]",
                             "static 15 \"hidden\"", "hidden", "disabled", "focus"}) {
        EXPECT_NE(picture.find(part), std::string::npos) << part << "\n" << picture;
    }
}

// What a control looks like comes with the snapshot, worked out from its style bits.
TEST(Snapshot, SaysHowEachControlLooks) {
    using platform::user::TextAlign;
    struct Case {
        WORD class_ordinal;  // 0x0080 Button, 0x0081 Edit, 0x0082 Static
        DWORD style;
        const char* kind;
        bool border, default_button;
        std::optional<TextAlign> align;
        bool multiline, no_prefix;
        const char* json;  // the looks in the JSON, in its key order
    };
    // SS_LEFTNOWORDWRAP still counts as left-aligned. SS_ICON statics and buttons have no text
    // alignment and give "{}". BS_DEFPUSHBUTTON sets default_button, and the button style picks
    // between button, radio and checkbox.
    const Case cases[] = {
        {0x0082, SS_LEFT, "static", false, false, TextAlign::Left, false, false,
         R"({"align":"left"})"},
        {0x0082, SS_CENTER | SS_NOPREFIX, "static", false, false, TextAlign::Center, false, true,
         R"({"align":"center","no_prefix":true})"},
        {0x0082, SS_RIGHT | WS_BORDER, "static", true, false, TextAlign::Right, false, false,
         R"({"align":"right","border":true})"},
        {0x0082, SS_LEFTNOWORDWRAP, "static", false, false, TextAlign::Left, false, false,
         R"({"align":"left"})"},
        {0x0082, SS_ICON, "static", false, false, std::nullopt, false, false, "{}"},
        {0x0081, 0, "edit", false, false, TextAlign::Left, false, false, R"({"align":"left"})"},
        {0x0081, ES_CENTER | ES_MULTILINE | WS_BORDER, "edit", true, false, TextAlign::Center, true,
         false, R"({"align":"center","border":true,"multiline":true})"},
        {0x0081, ES_RIGHT, "edit", false, false, TextAlign::Right, false, false,
         R"({"align":"right"})"},
        {0x0080, BS_PUSHBUTTON, "button", false, false, std::nullopt, false, false, "{}"},
        {0x0080, BS_DEFPUSHBUTTON, "button", false, true, std::nullopt, false, false,
         R"({"default_button":true})"},
        {0x0080, BS_AUTORADIOBUTTON, "radio", false, false, std::nullopt, false, false, "{}"},
        {0x0080, BS_AUTOCHECKBOX | WS_BORDER, "checkbox", true, false, std::nullopt, false, false,
         R"({"border":true})"},
    };
    DialogBuilder b(u"Looks", 0, 0, 160, 200);
    int id = 100;
    for (const Case& c : cases) {
        // Ids start at 100 in case order, so controls[id - 100] is the JSON node of each case.
        // Controls are stacked 14 dialog units apart.
        b.Control(c.class_ordinal, id, u"&Text", 4, static_cast<short>(4 + (id - 100) * 14), 60, 12,
                  WS_CHILD | WS_VISIBLE | c.style);
        ++id;
    }
    const Screen seen = Shown(b);
    const auto json = nlohmann::json::parse(platform::user::ScreenToJson(seen));
    const auto& controls = json["windows"][0]["children"];
    ASSERT_EQ(controls.size(), std::size(cases));
    id = 100;
    for (const Case& c : cases) {
        const auto* node = seen.Find(id);
        ASSERT_NE(node, nullptr) << id;
        EXPECT_EQ(node->kind, c.kind) << id;
        EXPECT_EQ(node->border, c.border) << id;
        EXPECT_EQ(node->default_button, c.default_button) << id;
        EXPECT_EQ(node->align, c.align) << id;
        EXPECT_EQ(node->multiline, c.multiline) << id;
        EXPECT_EQ(node->no_prefix, c.no_prefix) << id;
        // Copies only the five look keys, so rect, text and other keys do not enter the
        // comparison. A look that is false or absent must be missing from the JSON for the case's
        // object to match.
        nlohmann::json looks = nlohmann::json::object();
        for (const char* key : {"align", "border", "default_button", "multiline", "no_prefix"}) {
            if (controls[id - 100].contains(key)) {
                looks[key] = controls[id - 100][key];
            }
        }
        EXPECT_EQ(looks, nlohmann::json::parse(c.json)) << id;
        // The raw style bits stay out of the JSON; the looks are all that is published.
        EXPECT_FALSE(controls[id - 100].contains("style")) << id;
        ++id;
    }
}

// A text static carries its text as the platform breaks it in the control's width, with the
// pixels each line covers, so that the page shows the same lines (system font: Tahoma at 11
// pixels; 100 dialog units are 150 pixels).
TEST(Snapshot, TextStaticsCarryTheirLines) {
    struct Case {
        DWORD style;
        const char16_t* text;
        std::vector<std::u16string> lines;
        std::vector<int> widths;
    };
    // The lines are broken in 100 dialog units, i.e. 150 pixels. The first text loses its "&"
    // prefix and breaks after "Uninstall" (142 and 34 pixels). SS_NOPREFIX keeps "&&" as written.
    // SS_LEFTNOWORDWRAP keeps one line of 180 pixels, wider than the control. "\r\n" splits the
    // text, and empty or icon statics have no lines.
    const Case cases[] = {
        {SS_LEFT,
         u"&Specify password to Uninstall Tarvel:",
         {u"Specify password to Uninstall", u"Tarvel:"},
         {142, 34}},
        {SS_CENTER | SS_NOPREFIX, u"Save && Exit", {u"Save && Exit"}, {63}},
        {SS_LEFTNOWORDWRAP,
         u"Specify password to Uninstall Tarvel:",
         {u"Specify password to Uninstall Tarvel:"},
         {180}},
        {SS_LEFT, u"one\r\ntwo", {u"one", u"two"}, {18, 18}},
        {SS_LEFT, u"", {}, {}},
        {SS_ICON, u"", {}, {}},
    };
    DialogBuilder b(u"Lines", 0, 0, 160, 200);
    int id = 100;
    for (const Case& c : cases) {
        // Statics are 100 by 16 dialog units, stacked 20 units apart, with ids from 100 in case
        // order.
        b.Control(0x0082, id, c.text, 4, static_cast<short>(4 + (id - 100) * 20), 100, 16,
                  WS_CHILD | WS_VISIBLE | c.style);
        ++id;
    }
    const Screen seen = Shown(b);
    const auto json = nlohmann::json::parse(platform::user::ScreenToJson(seen));
    const auto& controls = json["windows"][0]["children"];
    id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        const auto* node = seen.Find(id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->lines, c.lines);
        EXPECT_EQ(node->line_widths, c.widths);
        const auto& control = controls[id - 100];
        // The "lines" key appears only when there are lines, so empty and icon statics carry none.
        EXPECT_EQ(control.contains("lines"), !c.lines.empty());
        if (!c.lines.empty()) {
            EXPECT_EQ(control["lines"].size(), c.lines.size());
            EXPECT_EQ(control["line_widths"], nlohmann::json(c.widths));
        }
        ++id;
    }
}

// Text a program draws says where its lines sit, and a message box names its icon.
TEST(Snapshot, SaysWhereDrawnTextSitsAndWhichIconABoxShows) {
    struct Case {
        UINT format;
        const char* align;
        const char* valign;
    };
    // Vertical centring and bottom alignment count only with DT_SINGLELINE. Without it, as with
    // DT_BOTTOM alone, the text stays at the top.
    const Case cases[] = {
        {0, "left", "top"},
        {DT_CENTER, "center", "top"},
        {DT_RIGHT | DT_SINGLELINE | DT_BOTTOM, "right", "bottom"},
        {DT_SINGLELINE | DT_VCENTER, "left", "middle"},
        {DT_VCENTER | DT_WORDBREAK, "left", "top"},  // several lines stay at the top
        {DT_BOTTOM, "left", "top"},
    };
    DialogBuilder b = Sample();
    // The drawing runs in Shown's Do step while the dialog is in front, so GetForegroundWindow is
    // the dialog. Each DrawTextW on static 11 adds one "painted" entry, in call order.
    const auto json = nlohmann::json::parse(platform::user::ScreenToJson(Shown(b, [&] {
        HWND label = GetDlgItem(GetForegroundWindow(), 11);
        HDC dc = GetDC(label);
        for (const Case& c : cases) {
            // A fresh rect for each call, so every case draws into the same box.
            RECT r{0, 0, 40, 8};
            DrawTextW(dc, u"Hi", -1, &r, c.format);
        }
        ReleaseDC(label, dc);
    })));
    const auto& painted = json["windows"][0]["children"][0]["painted"];
    ASSERT_EQ(painted.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(painted[i]["align"], cases[i].align) << cases[i].format;
        EXPECT_EQ(painted[i]["valign"], cases[i].valign) << cases[i].format;
        EXPECT_FALSE(painted[i].contains("format"));
    }

    Screen seen;
    // Each MB_ICON flag maps to a name. No icon flag gives an empty name.
    const std::pair<UINT, const char*> icons[] = {{0, ""},
                                                  {MB_ICONHAND, "stop"},
                                                  {MB_ICONQUESTION, "question"},
                                                  {MB_ICONEXCLAMATION, "exclamation"},
                                                  {MB_ICONASTERISK, "information"}};
    for (const auto& [icon, name] : icons) {
        ScriptedUser box;
        // MessageBoxW runs its own modal loop, so this step snapshots the box itself and Escape
        // dismisses it.
        box.Do([&] { seen = platform::user::TakeScreenSnapshot(); }).Escape();
        MessageBoxW(nullptr, u"Text", u"Caption", MB_OK | icon);
        box.Finish();
        const auto shown = nlohmann::json::parse(platform::user::ScreenToJson(seen));
        EXPECT_EQ(shown["windows"][0]["kind"], "messagebox");
        EXPECT_EQ(shown["windows"][0]["icon"], name) << icon;
    }
}

// The sink is unset after the dialog returns, so later tests do not publish into this local, which
// is destroyed at the end of the test.
TEST(Snapshot, SinkGetsTheScreenWhenItChanges) {
    Sink sink;
    platform::user::SetScreenSink(&sink);
    ScriptedUser user;
    user.Type(12, u"a").Click(13).Escape();
    DialogBuilder b = Sample();
    DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, SnapshotProc, 0);
    user.Finish();
    platform::user::SetScreenSink(nullptr);
    // At each wait for input when something changed: the first screen, after typing, after the
    // click (the tap on the edit changed nothing: it had the focus already).
    ASSERT_EQ(sink.published.size(), 3u);
    // The first screen is published before any typing, so the edit is empty. Typing "a" then shows
    // one password character.
    EXPECT_EQ(sink.published[0].Find(12)->text, u"");
    EXPECT_EQ(sink.published[1].Find(12)->text, u"*");
    // SnapshotProc starts box 13 checked, so the click unchecks it.
    EXPECT_EQ(sink.published[2].Find(13)->checked, BST_UNCHECKED);
}

// The display link looks at the screen again only after something may have changed it: looking
// changes nothing, and each way a program changes what is shown moves the count.
TEST(Snapshot, OnlyChangesMoveTheChangeCount) {
    using platform::user::ScreenChanges;
    struct Case {
        const char* what;
        std::function<void(HWND dialog)> change;
    };
    // Each case changes one thing that is shown: text, visibility, enabled state, check,
    // selection, focus, position or screen size.
    const Case cases[] = {
        {"text", [](HWND d) { SetDlgItemTextW(d, 11, u"Name:"); }},
        {"hidden", [](HWND d) { ShowWindow(GetDlgItem(d, 16), SW_HIDE); }},
        {"disabled", [](HWND d) { EnableWindow(GetDlgItem(d, 13), FALSE); }},
        {"check", [](HWND d) { CheckDlgButton(d, 13, BST_UNCHECKED); }},
        {"selection", [](HWND d) { SendDlgItemMessageW(d, 14, CB_SETCURSEL, 0, 0); }},
        {"focus", [](HWND d) { SetFocus(GetDlgItem(d, 12)); }},
        {"moved", [](HWND d) { SetWindowPos(d, nullptr, 0, 10, 0, 0, SWP_NOSIZE); }},
        {"screen size", [](HWND) { platform::user::SetScreenSize(240, 320); }},
    };
    ScriptedUser user;
    user.Do([&] {
            // An ASSERT inside the lambda returns only from the lambda. The Escape step still runs
            // and ends the dialog.
            const HWND dialog = GetActiveWindow();
            ASSERT_NE(dialog, nullptr);
            // Taking a snapshot must leave the count where it was.
            const auto before_look = ScreenChanges();
            platform::user::TakeScreenSnapshot();
            EXPECT_EQ(ScreenChanges(), before_look) << "looking at the screen";
            for (const Case& c : cases) {
                // Each case is measured against the count just before it, so every change has to
                // move the count on its own.
                const auto before = ScreenChanges();
                c.change(dialog);
                EXPECT_GT(ScreenChanges(), before) << c.what;
            }
        })
        .Escape();
    DialogBuilder b = Sample();
    DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, SnapshotProc, 0);
    user.Finish();
}

}  // namespace

// The screen as a value: what the snapshot holds, its JSON form and its plain-text picture, and
// its publication to a sink when it changes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dialog_builder.h"
#include "platform/host/screen.h"
#include "scripted_user.h"

using platform::testing::DialogBuilder;
using platform::testing::ScriptedUser;
using platform::user::Screen;

namespace {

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

struct Sink : platform::user::ScreenSink {
    std::vector<Screen> published;
    void Publish(const Screen& s) override { published.push_back(s); }
};

TEST(Snapshot, HoldsWhatAPersonSees) {
    Screen seen;
    ScriptedUser user;
    user.Type(12, u"pw").Do([&] { seen = platform::user::TakeScreenSnapshot(); }).Escape();
    DialogBuilder b = Sample();
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, SnapshotProc, 0), IDCANCEL);
    user.Finish();

    ASSERT_EQ(seen.windows.size(), 1u);
    EXPECT_EQ(seen.width, 240);
    EXPECT_EQ(seen.height, 320);
    const auto* dialog = seen.Foreground();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->kind, "dialog");
    EXPECT_EQ(dialog->text, u"Snap");
    EXPECT_EQ(dialog->rect, (RECT{0, 0, 240, 400}));
    EXPECT_EQ(seen.Find(12)->text, u"**");  // a password shows as its password characters
    EXPECT_TRUE(seen.Find(12)->focused);
    EXPECT_EQ(seen.Find(13)->kind, "checkbox");
    EXPECT_EQ(seen.Find(13)->checked, BST_CHECKED);
    EXPECT_EQ(seen.Find(14)->items, (std::vector<std::u16string>{u"Red", u"Green"}));
    EXPECT_EQ(seen.Find(14)->selection, 1);
    EXPECT_EQ(seen.Find(14)->text, u"Green");
    EXPECT_FALSE(seen.Find(15)->visible);
    EXPECT_FALSE(seen.Find(16)->enabled);
    EXPECT_EQ(seen.Find(11)->rect, (RECT{6, 7, 66, 20}));

    const auto json = nlohmann::json::parse(platform::user::ScreenToJson(seen));
    EXPECT_EQ(json["width"], 240);
    const auto& controls = json["windows"][0]["children"];
    EXPECT_EQ(json["windows"][0]["text"], "Snap");
    EXPECT_EQ(controls[1]["text"], "**");
    EXPECT_EQ(controls[2]["checked"], 1);
    EXPECT_EQ(controls[3]["items"][1], "Green");
    EXPECT_EQ(controls[3]["selection"], 1);
    EXPECT_EQ(controls[0]["rect"]["width"], 60);

    const std::string picture = platform::user::RenderScreen(seen);
    for (const char* part : {"+= Snap =", "Password:", "[**", "[x] Remember", "[Green", "[Off]",
                             "static 15 \"hidden\"", "hidden", "disabled", "focus"}) {
        EXPECT_NE(picture.find(part), std::string::npos) << part << "\n" << picture;
    }
}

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
    EXPECT_EQ(sink.published[0].Find(12)->text, u"");
    EXPECT_EQ(sink.published[1].Find(12)->text, u"*");
    EXPECT_EQ(sink.published[2].Find(13)->checked, BST_UNCHECKED);
}

}  // namespace

// What the snapshot shows of painting: a header drawn through BeginPaint on a static in place of
// its own text, colours from the colour queries, fonts set with WM_SETFONT, the record replaced
// by each paint, and edits that stop typing at their width.
#include <gtest/gtest.h>

#include "dialog_builder.h"
#include "platform/gdi.h"
#include "platform/host/screen.h"
#include "platform/host/strings.h"
#include "scripted_user.h"
#include "test_font.h"

using platform::testing::DialogBuilder;
using platform::testing::ScriptedUser;
using platform::user::Screen;
using platform::user::WindowNode;

namespace {

constexpr int kHeading = 1255;
constexpr int kLabel = 1009;
constexpr int kClear = 1010;  // a static drawn with a transparent background
constexpr int kEdit = 1008;
constexpr int kWideEdit = 1011;
constexpr COLORREF kSky = RGB(128, 192, 255);
constexpr const char16_t* kHeader = u"Set Lock Criteria:      ";

HFONT HeaderFont() {
    static HFONT font = [] {
        const LOGFONTW lf = Font(-11, 600);
        return CreateFontIndirectW(&lf);
    }();
    return font;
}

// The page helpers' way of drawing a header: BeginPaint on the control itself.
void DrawHeaderText(HWND control, const char16_t* text) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(control, &ps);
    if (dc == nullptr) {
        return;
    }
    SaveDC(dc);
    SelectObject(dc, HeaderFont());
    RECT r;
    GetClientRect(control, &r);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextW(dc, text, -1, &r, DT_WORDBREAK | DT_NOPREFIX);
    RestoreDC(dc, -1);
    EndPaint(control, &ps);
}

HBRUSH SkyBrush() {
    static HBRUSH brush = CreateSolidBrush(kSky);
    return brush;
}

bool colour_statics = false;

INT_PTR PageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_PAINT:
            DrawHeaderText(GetDlgItem(dialog, kHeading), kHeader);
            return FALSE;
        case WM_CTLCOLORSTATIC: {
            if (!colour_statics) {
                return FALSE;
            }
            auto dc = reinterpret_cast<HDC>(wparam);
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) == kClear) {
                SetBkMode(dc, TRANSPARENT);
            } else {
                SetBkColor(dc, kSky);
            }
            return reinterpret_cast<INT_PTR>(SkyBrush());
        }
        case WM_CTLCOLORDLG:
            return colour_statics ? reinterpret_cast<INT_PTR>(SkyBrush()) : FALSE;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

INT_PTR RunPage() {
    DialogBuilder b(u"Lock Criteria", 0, 0, 160, 133);
    b.Font(8, u"MS Shell Dlg")
        .Static(kHeading, u"Placeholder", 4, 4, 150, 10)
        .Static(kLabel, u"Password:", 4, 20, 40, 8)
        .Static(kClear, u"Clear", 4, 30, 40, 8)
        .Control(0x0081, kEdit, u"", 50, 20, 20, 12,
                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER)  // no ES_AUTOHSCROLL
        .Edit(kWideEdit, 50, 40, 20, 12, ES_AUTOHSCROLL);
    return DialogBoxIndirectParamW(nullptr, b.Template(), nullptr, PageProc, 0);
}

class PaintRecord : public ::testing::Test {
  protected:
    void TearDown() override { colour_statics = false; }
};

TEST_F(PaintRecord, HeaderDrawnThroughBeginPaintReplacesTheStaticsOwnText) {
    Screen seen;
    ScriptedUser user;
    user.ExpectPainted(kHeading, kHeader)
        .Do([&] { seen = platform::user::TakeScreenSnapshot(); })
        .Escape();
    EXPECT_EQ(RunPage(), IDCANCEL);
    user.Finish();

    const WindowNode* heading = seen.Find(kHeading);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text, u"Placeholder");  // the control keeps its text ...
    ASSERT_EQ(heading->painted.size(), 1u);    // ... but shows what was drawn
    const auto& op = heading->painted[0];
    EXPECT_EQ(op.kind, "text");
    EXPECT_EQ(op.text, kHeader);
    EXPECT_EQ(op.lines, (std::vector<std::u16string>{u"Set Lock Criteria:"}));
    EXPECT_EQ(op.format, DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_EQ(op.rect, heading->rect);  // the client rectangle, on the screen
    ASSERT_TRUE(op.font);
    EXPECT_EQ(op.font->face, u"Tahoma");
    EXPECT_EQ(op.font->height, -11);
    EXPECT_EQ(op.font->weight, 600);
    EXPECT_EQ(op.font->pitch_and_family, VARIABLE_PITCH | FF_SWISS);
    EXPECT_EQ(op.font->average_width, 8);  // Tahoma Bold's at 11 pixels
    EXPECT_EQ(op.color, RGB(0, 0, 0));
    // The dialog's font, on every control.
    ASSERT_TRUE(heading->font);
    EXPECT_EQ(heading->font->face, u"MS Shell Dlg");
    EXPECT_EQ(heading->font->height, -11);
    // Other statics are not painted by the program.
    EXPECT_TRUE(seen.Find(kLabel)->painted.empty());

    const std::string picture = platform::user::RenderScreen(seen);
    EXPECT_NE(picture.find("| Set Lock Criteria:"), std::string::npos) << picture;
    EXPECT_EQ(picture.find("| Placeholder"), std::string::npos) << picture;
    EXPECT_NE(picture.find("painted text \"Set Lock Criteria:      \" \"Tahoma\" -11 weight 600"),
              std::string::npos)
        << picture;
}

TEST_F(PaintRecord, EachPaintReplacesTheRecordAndGetDcAddsToIt) {
    std::vector<std::size_t> counts;
    auto count = [&] {
        counts.push_back(platform::user::TakeScreenSnapshot().Find(kHeading)->painted.size());
    };
    ScriptedUser user;
    user.Do([&] {
            HWND heading = GetDlgItem(GetForegroundWindow(), kHeading);
            HDC dc = GetDC(heading);
            RECT r{0, 0, 10, 10};
            FillRect(dc, &r, SkyBrush());
            ReleaseDC(heading, dc);
        })
        .Do(count)
        .Do([] {
            InvalidateRect(GetForegroundWindow(), nullptr, TRUE);
            UpdateWindow(GetForegroundWindow());
        })
        .Do(count)
        // The static's own paint (its text changed) wipes what the program drew.
        .Do([&] {
            SetDlgItemTextW(GetForegroundWindow(), kHeading, u"Changed");
            UpdateWindow(GetDlgItem(GetForegroundWindow(), kHeading));
        })
        .Do(count)
        .Escape();
    RunPage();
    user.Finish();
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 1, 0}));
}

TEST_F(PaintRecord, ColourQueriesGiveColouredControls) {
    colour_statics = true;
    Screen seen;
    ScriptedUser user;
    user.ExpectColors(kLabel, kSky, kSky)
        .ExpectColors(kClear, kSky, kSky)  // transparent: the brush shows behind the text
        .ExpectColors(0, kSky, RGB(255, 255, 255))
        .Do([&] { seen = platform::user::TakeScreenSnapshot(); })
        .Escape();
    RunPage();
    user.Finish();
    EXPECT_EQ(seen.Find(kLabel)->colors, (platform::user::Colors{RGB(0, 0, 0), kSky, kSky}));
    EXPECT_FALSE(seen.Find(kEdit)->colors);  // its query was left to the defaults
    EXPECT_FALSE(seen.Find(kHeading)->colors) << "painted by the program, never by itself";
    const std::string picture = platform::user::RenderScreen(seen);
    EXPECT_NE(picture.find("static 1009 \"Password:\" @6,33 60x13 font \"MS Shell Dlg\" -11 "
                           "weight 400 colors text #000000 on #80C0FF background #80C0FF"),
              std::string::npos)
        << picture;
}

TEST_F(PaintRecord, SetFontMakesAControlUseThatFont) {
    std::optional<platform::user::FontRef> font;
    ScriptedUser user;
    user.Do([] {
            SendDlgItemMessageW(GetForegroundWindow(), kLabel, WM_SETFONT,
                                reinterpret_cast<WPARAM>(HeaderFont()), TRUE);
        })
        .Do([&] { font = platform::user::TakeScreenSnapshot().Find(kLabel)->font; })
        .Escape();
    RunPage();
    user.Finish();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->face, u"Tahoma");
    EXPECT_EQ(font->weight, 600);
}

TEST_F(PaintRecord, EditsThatDoNotScrollStopTypingAtTheirWidth) {
    // 20 dialog units are 30 pixels, 28 within the margins: "abcd" covers 24 pixels of Tahoma at
    // 11 pixels and "abcde" 29, so 'e' is refused, while the narrow 'f' still fits (27 pixels).
    ScriptedUser user;
    user.Type(kEdit, u"abcdefgh")
        .ExpectText(kEdit, u"abcdf")
        .Type(kWideEdit, u"abcdefgh")
        .ExpectText(kWideEdit, u"abcdefgh")
        .Do([] { SetDlgItemTextW(GetForegroundWindow(), kEdit, u"set by the program"); })
        .ExpectText(kEdit, u"set by the program")
        .Escape();
    RunPage();
    user.Finish();
}

}  // namespace

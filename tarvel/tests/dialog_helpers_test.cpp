// The helpers every page of tarvel shares: numbers and texts, the screen's orientation, the own
// phone number over the telephony interface, header drawing and the relayout of a page from a
// template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_builder.h"
#include "dialog_helpers.h"
#include "platform/host/phone.h"
#include "platform/host/screen.h"
#include "platform/host/tapi.h"
#include "platform/module.h"
#include "platform/resources.h"
#include "recording_plugin.h"
#include "scripted_user.h"
#include "tarvel.h"
#include "temp_root.h"

namespace {

using platform::user::Screen;
using platform::user::WindowNode;

TEST(ParseNumber, ValuesByRadix) {
    // Each character is a digit of its value in the radix, letters from 10 up in either case; for
    // example "zZ" in radix 36 is 35 * 36 + 35 = 1295.
    struct Case {
        LPCWSTR text;
        int radix;
        long expected;
    } const cases[] = {
        {u"07", 10, 7},
        {u"1a", 10, 0},  // a letter at or above the radix spoils the whole text
        {u"1a", 16, 26},
        {u"1A", 16, 26},
        {u"", 10, 0},
        {nullptr, 10, 0},
        {u"1011", 2, 11},
        {u"102", 2, 0},  // a digit at the radix
        {u"9", 9, 0},
        {u"zZ", 36, 35 * 36 + 35},
        {u"z", 35, 0},
        {u"1-2", 10, 102},  // other characters add nothing but keep their place
        {u"12:30", 10, 12030},
        {u"  ", 10, 0},
    };
    for (const Case& c : cases) {
        // The trace narrows each unit to a char, which reads right for these ASCII texts only.
        EXPECT_EQ(ParseNumber(c.text, c.radix), c.expected)
            << (c.text ? std::string(c.text, c.text + TextLength(c.text)) : "null") << " radix "
            << c.radix;
    }
}

TEST(TextLength, CountsUnitsBeforeTheTerminator) {
    EXPECT_EQ(TextLength(nullptr), 0);
    EXPECT_EQ(TextLength(u""), 0);
    EXPECT_EQ(TextLength(u"Tarvel"), 6);
    // Each of these characters is one UTF-16 unit, so the count is 3, not the byte length of any
    // encoding.
    EXPECT_EQ(TextLength(u"\u00e9t\u00e9"), 3);
}

TEST(GetScreenOrientation, FollowsTheScreen) {
    struct Case {
        int width, height, expected;
    } const cases[] = {{240, 320, 1}, {320, 240, -1}, {240, 240, 0}};
    for (const Case& c : cases) {
        platform::user::SetScreenSize(c.width, c.height);
        EXPECT_EQ(GetScreenOrientation(), c.expected) << c.width << " x " << c.height;
    }
    // Puts the screen back to 240 x 320 so later tests see the usual size.
    platform::user::SetScreenSize(240, 320);
}

// --- The own phone number ----------------------------------------------------------------------

class OwnPhoneNumber : public ::testing::Test {
  protected:
    // Each test gets its own temporary root for the platform's line and phone state.
    platform::testing::TempRoot root_;
};

TEST_F(OwnPhoneNumber, ReadFromTheCellularLine) {
    // The buffer is filled with this before each call, so any unit left as '#' was never written.
    constexpr WCHAR kSentinel = u'#';
    struct Case {
        const char* what;
        std::vector<std::u16string> lines;
        std::u16string own_number;
        int capacity;
        int line;
        HRESULT expected;
        std::u16string number;  // what the buffer then holds; untouched: all sentinels
    } const cases[] = {
        {"the usual lines",
         {u"Data Line", u"Cellular Line"},
         u"+15550123",
         16,
         1,
         S_OK,
         u"+15550123"},
        {"the cellular line further down",
         {u"Data Line", u"Fax Line", u"Cellular Line"},
         u"5550123",
         16,
         1,
         S_OK,
         u"5550123"},
        {"a number longer than the buffer", {u"Cellular Line"}, u"+15550123", 5, 1, S_OK, u"+155"},
        {"no cellular line",
         {u"Data Line", u"Cellular Line 2"},
         u"+15550123",
         16,
         1,
         E_FAIL,
         u"################"},
        {"no second address", {u"Cellular Line"}, u"+15550123", 16, 2, E_FAIL, u"################"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(platform::tapi::SetLineDevices(c.lines));
        ASSERT_TRUE(platform::phone::SetOwnNumber(c.own_number));
        std::u16string buffer(16, kSentinel);
        EXPECT_EQ(ReadOwnPhoneNumber(buffer.data(), c.capacity, c.line), c.expected);
        // On failure the whole 16-unit buffer is compared, proving nothing at all was written.
        const std::u16string shown = c.expected == S_OK ? std::u16string(buffer.c_str()) : buffer;
        EXPECT_EQ(shown, c.number);
        if (c.expected == S_OK) {
            // Nothing written past the terminator.
            EXPECT_EQ(buffer.find_first_not_of(kSentinel, c.number.size() + 1),
                      std::u16string::npos);
        }
    }
}

TEST_F(OwnPhoneNumber, ALineWithoutNumberYieldsNothing) {
    ASSERT_TRUE(platform::phone::SetOwnNumber(u""));
    WCHAR number[16] = u"untouched";
    // The call fails, yet the buffer is set to an empty text, unlike the failures above that leave
    // it untouched.
    EXPECT_EQ(ReadOwnPhoneNumber(number, 16, 1), E_FAIL);
    EXPECT_EQ(std::u16string(number), u"");
}

// --- Header drawing ----------------------------------------------------------------------------

INT_PTR HeaderPageProc(HWND page, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_PAINT:
            // The "&" and trailing spaces are drawn as given; the draw happens on every paint of
            // the page.
            DrawHeaderText(GetDlgItem(page, 10), u"Header & more   ");
            return FALSE;
        case WM_COMMAND:
            // Any command, here the OK click, ends the dialog.
            EndDialog(page, 0);
            return TRUE;
        default:
            return FALSE;
    }
}

TEST(DrawHeaderText, PaintsTheControlInTheBoldHeaderFont) {
    platform::testing::TempRoot root;
    // The same handle on each call: the font is made once and reused for the run.
    EXPECT_EQ(GetHeaderFont(), GetHeaderFont());  // one font for the whole run
    LOGFONTW font = {};
    ASSERT_EQ(GetObjectW(GetHeaderFont(), sizeof(font), &font), static_cast<int>(sizeof(font)));
    EXPECT_EQ(std::u16string(font.lfFaceName), u"Tahoma");
    // A negative height asks GDI for a character height of 11; weight 600 is between normal (400)
    // and bold (700).
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_EQ(font.lfWeight, 600);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(font.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);

    platform::testing::DialogBuilder page(u"Header", 0, 0, 160, 100);
    page.Static(10, u"Template header", 4, 4, 120, 10).Button(IDOK, u"OK", 4, 40, 40, 14);
    platform::testing::ScriptedUser user;
    user.Expect("the header drawn over the template text, bold Tahoma, black",
                [](const Screen& s) {
                    const WindowNode* header = s.Find(10);
                    // Exactly one paint operation on the header, so the text is drawn once over
                    // the template's.
                    if (header == nullptr || header->painted.size() != 1) {
                        return false;
                    }
                    const auto& op = header->painted.front();
                    return op.kind == "text" && op.text == u"Header & more   " &&
                           op.format == (DT_WORDBREAK | DT_NOPREFIX) && op.color == RGB(0, 0, 0) &&
                           op.font && op.font->face == u"Tahoma" && op.font->weight == 600;
                })
        .Click(IDOK);
    // Returns once the scripted OK click ends the dialog; Finish then checks the whole script ran.
    DialogBoxIndirectParamW(nullptr, page.Template(), nullptr, HeaderPageProc, 0);
    user.Finish();
}

// --- Relayout ----------------------------------------------------------------------------------

INT_PTR PlainPageProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

RECT Mapped(HWND page, int x, int y, int cx, int cy) {
    // Dialog units of this page converted to pixels, the same way the template's positions would
    // be.
    RECT r = {x, y, x + cx, y + cy};
    MapDialogRect(page, &r);
    return r;
}

RECT ClientRectOf(HWND page, int id) {
    RECT r = {};
    HWND control = GetDlgItem(page, id);
    // The control's screen rectangle is turned into page client coordinates so it can be compared
    // with Mapped.
    GetWindowRect(control, &r);
    POINT top_left = {r.left, r.top};
    POINT bottom_right = {r.right, r.bottom};
    ScreenToClient(page, &top_left);
    ScreenToClient(page, &bottom_right);
    return {top_left.x, top_left.y, bottom_right.x, bottom_right.y};
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class Relayout : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::UseBuiltPrograms();
        fixture_ = LoadLibraryW(u"tarvel_relayout_fixture.dll");
        ASSERT_NE(fixture_, nullptr);
        // The page as it stands before the relayout: everything elsewhere, other texts, no
        // images, a list and a combo with a selection.
        builder_.Static(11, u"Live text", 100, 100, 30, 8)
            .Control(0x0082, 12, u"", 100, 110, 10, 10, WS_CHILD | WS_VISIBLE | SS_ICON)
            .Control(0x0082, 13, u"", 110, 110, 10, 10, WS_CHILD | WS_VISIBLE | SS_BITMAP)
            .List(14, 100, 120, 30, 20)
            .Combo(15, 100, 140, 30, 40)
            .Button(16, u"Live button", 100, 160, 30, 10)
            .Static(0xFFFF, u"Live unnamed", 100, 170, 30, 8);
        page_ = CreateDialogIndirectParamW(nullptr, builder_.Template(), nullptr, PlainPageProc, 0);
        ASSERT_NE(page_, nullptr);
        for (LPCWSTR item : {u"zero", u"one", u"two"}) {
            SendDlgItemMessageW(page_, 14, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
            SendDlgItemMessageW(page_, 15, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        // Selections the relayout must leave as they are: item 2 in the list, item 1 in the combo.
        SendDlgItemMessageW(page_, 14, LB_SETCURSEL, 2, 0);
        SendDlgItemMessageW(page_, 15, CB_SETCURSEL, 1, 0);
    }
    void TearDown() override {
        DestroyWindow(page_);
        FreeLibrary(fixture_);
    }

    const WindowNode* Control(const Screen& screen, int id) {
        for (const WindowNode& window : screen.windows) {
            if (window.hwnd == page_) {
                return window.Find(id);
            }
        }
        return nullptr;
    }

    platform::testing::TempRoot root_;
    platform::testing::DialogBuilder builder_{u"Page", 0, 0, 160, 200};
    HINSTANCE fixture_ = nullptr;
    HWND page_ = nullptr;
};

TEST_F(Relayout, AppliesPositionsTextsImagesAndSelections) {
    // Shows icon 301 loads from the fixture library before the relayout relies on it.
    HICON probe = LoadIconW(fixture_, MAKEINTRESOURCEW(301));
    ASSERT_NE(probe, nullptr) << GetLastError();
    DestroyIcon(probe);
    // Template 201 moves every control to the places below and replaces texts and images.
    EXPECT_EQ(RelayoutDialog(fixture_, page_, 201), 1);

    struct Place {
        int id, x, y, cx, cy;
    } const places[] = {{11, 10, 4, 100, 8},    {12, 10, 16, 20, 20}, {13, 40, 16, 20, 20},
                        {14, 10, 40, 60, 30},   {15, 80, 40, 60, 60}, {16, 10, 80, 70, 14},
                        {0xFFFF, 90, 80, 60, 8}};
    for (const Place& p : places) {
        EXPECT_TRUE(SameRect(ClientRectOf(page_, p.id), Mapped(page_, p.x, p.y, p.cx, p.cy)))
            << "control " << p.id;
    }
    const Screen screen = platform::user::TakeScreenSnapshot();
    ASSERT_NE(Control(screen, 11), nullptr);
    // Texts come from the template and replace the live ones, including the unnamed static's.
    EXPECT_EQ(Control(screen, 11)->text, u"Template text");
    EXPECT_EQ(Control(screen, 16)->text, u"Template button");
    EXPECT_EQ(Control(screen, 0xFFFF)->text, u"Unnamed");
    ASSERT_TRUE(Control(screen, 12)->image);
    EXPECT_EQ(Control(screen, 12)->image->kind, "icon");
    EXPECT_EQ(Control(screen, 12)->image->id, 301);
    ASSERT_TRUE(Control(screen, 13)->image);
    EXPECT_EQ(Control(screen, 13)->image->kind, "bitmap");
    EXPECT_EQ(Control(screen, 13)->image->id, 302);
    // The list and combo keep their selections although the controls were moved.
    EXPECT_EQ(Control(screen, 14)->selection, 2);
    EXPECT_EQ(Control(screen, 15)->selection, 1);

    // Again: the images just set are replaced by new ones, and the old ones freed.
    auto icon =
        reinterpret_cast<HICON>(SendDlgItemMessageW(page_, 12, STM_GETIMAGE, IMAGE_ICON, 0));
    auto bitmap =
        reinterpret_cast<HBITMAP>(SendDlgItemMessageW(page_, 13, STM_GETIMAGE, IMAGE_BITMAP, 0));
    EXPECT_EQ(RelayoutDialog(fixture_, page_, 201), 1);
    // Both calls fail because the second relayout already freed these handles.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DeleteObject(bitmap));
}

TEST_F(Relayout, MissingFirstControlMovesNothing) {
    const RECT before = ClientRectOf(page_, 11);
    // Template 202 returns 0 and control 11 keeps both its place and its live text.
    EXPECT_EQ(RelayoutDialog(fixture_, page_, 202), 0);
    EXPECT_TRUE(SameRect(ClientRectOf(page_, 11), before));
    WCHAR text[32] = {};
    GetDlgItemTextW(page_, 11, text, 32);
    EXPECT_EQ(std::u16string(text), u"Live text");
}

TEST_F(Relayout, TwoUnnamedControlsFailAfterMoving) {
    EXPECT_EQ(RelayoutDialog(fixture_, page_, 203), 0);
    // Template 203 also returns 0, but control 11 already sits at the template's place: controls
    // handled before the failure stay moved.
    EXPECT_TRUE(SameRect(ClientRectOf(page_, 11), Mapped(page_, 10, 4, 100, 8)));
}

TEST_F(Relayout, MissingTemplateFails) {
    const RECT before = ClientRectOf(page_, 11);
    // No template 999 exists in the fixture, so nothing moves and the call returns 0.
    EXPECT_EQ(RelayoutDialog(fixture_, page_, 999), 0);
    EXPECT_TRUE(SameRect(ClientRectOf(page_, 11), before));
}

}  // namespace

// Drawing calls without a screen: fonts as objects, the device context's state stack, and what
// bad handles get (text metrics: text_metrics_test.cpp).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi.h"
#include "platform/strings.h"
#include "test_font.h"

namespace {

// A window to draw on; the screen DC records nothing but measures the same.
class Drawing : public ::testing::Test {
  protected:
    // GetDC(nullptr) gives the screen DC. Each test starts from a DC just obtained and gives it
    // back in TearDown, so a brush or state one test leaves selected does not reach the next.
    void SetUp() override { dc = GetDC(nullptr); }
    void TearDown() override { ReleaseDC(nullptr, dc); }
    HDC dc = nullptr;
};

// CreateFontIndirectW keeps the LOGFONTW fields, as GetObjectW reads them back. A face with no
// terminator is cut short rather than rejected.
TEST_F(Drawing, CreateFontKeepsWhatItWasGiven) {
    LOGFONTW lf = Font(-11, 600);
    for (WCHAR& c : lf.lfFaceName) {
        c = u'x';  // no terminator: the face is cut, not read past
    }
    HFONT font = CreateFontIndirectW(&lf);
    ASSERT_NE(font, nullptr);
    LOGFONTW back;
    // Filling back with 0xAB first means a field that GetObjectW leaves unwritten shows up as a
    // mismatch, instead of passing by chance on zeroed memory.
    std::memset(&back, 0xAB, sizeof back);
    EXPECT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(back.lfHeight, -11);
    EXPECT_EQ(back.lfWeight, 600);
    EXPECT_EQ(back.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(back.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    // All LF_FACESIZE slots were 'x', so the stored face keeps LF_FACESIZE - 1 of them and uses
    // the last slot for the terminator.
    EXPECT_EQ(lstrlenW(back.lfFaceName), LF_FACESIZE - 1);
    // A null buffer with size 0 asks only for the size needed, which is the whole LOGFONTW.
    EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));
    // 0xDEAD is only a marker. It shows whether the failing call below overwrote the last error.
    SetLastError(0xDEAD);
    EXPECT_EQ(GetObjectW(font, 4, &back), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    EXPECT_TRUE(DeleteObject(font));
    // The handle is gone after the first delete, so a second delete is treated like any bad
    // handle.
    EXPECT_FALSE(DeleteObject(font));
}

// Each bad argument makes DrawTextW return 0. Only the null DC is checked for its error code.
TEST_F(Drawing, DrawTextRefusesBadArguments) {
    RECT r{1, 2, 3, 4};
    SetLastError(0xDEAD);
    EXPECT_EQ(DrawTextW(nullptr, u"x", -1, &r, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(DrawTextW(dc, nullptr, -1, &r, 0), 0);
    EXPECT_EQ(DrawTextW(dc, u"x", -1, nullptr, 0), 0);
    // -1 means a terminated string and a count of 0 or more means a length. -2 is neither, so even
    // a DT_CALCRECT call must leave r as it was.
    EXPECT_EQ(DrawTextW(dc, u"x", -2, &r, DT_CALCRECT), 0);
    EXPECT_EQ(r, (RECT{1, 2, 3, 4}));
}

// SaveDC returns the new depth. RestoreDC(-1) pops one level, and RestoreDC(n) goes back to the
// state saved at depth n, discarding every level above it.
TEST_F(Drawing, SaveAndRestoreTheState) {
    const LOGFONTW lf = Font(-11, FW_BOLD);
    HFONT bold = CreateFontIndirectW(&lf);
    EXPECT_EQ(SaveDC(dc), 1);
    SelectObject(dc, bold);
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, TRANSPARENT);
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, RGB(9, 9, 9));
    SetBkColor(dc, RGB(128, 192, 255));
    EXPECT_EQ(SaveDC(dc), 3);
    EXPECT_TRUE(RestoreDC(dc, -1));  // back to depth 2's state
    EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9));
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    // The background colour set after the second save is undone, while the mode set before it
    // stays TRANSPARENT. A restore brings back the whole saved state, not just what changed.
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), bold);
    // Level 1 was saved before any change, so this brings back black text, OPAQUE and the stock
    // SYSTEM_FONT. That deselects bold, so it can be deleted at the end.
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    // Nothing left to restore; levels out of range are refused.
    SetLastError(0xDEAD);
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Once the stack is empty, depths count from 1 again. Level 2 was never saved and 0 is never a
    // level.
    EXPECT_EQ(SaveDC(dc), 1);
    EXPECT_FALSE(RestoreDC(dc, 2));
    EXPECT_FALSE(RestoreDC(dc, 0));
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_TRUE(DeleteObject(bold));
}

TEST_F(Drawing, ObjectsAndColours) {
    // RGB puts red in the lowest byte, green above it and blue above that: 128 is 0x80, 192 is
    // 0xC0 and 255 is 0xFF, giving 0xFFC080.
    EXPECT_EQ(RGB(128, 192, 255), 0xFFC080u);
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 0));
    LOGBRUSH lb{};
    EXPECT_EQ(GetObjectW(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, BS_SOLID);
    EXPECT_EQ(lb.lbColor, RGB(255, 255, 0));
    // SelectObject returns the brush it replaces, which on a fresh screen DC is the stock white
    // brush.
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));
    // Stock objects survive DeleteObject.
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    // Deleting a stock object reports success but does not free it, as the GetObjectW that follows
    // still reads it.
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_EQ(GetObjectW(white, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(WHITE_PEN), nullptr);  // pens draw nothing here
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    // Repeated queries for the same system colour give the same brush handle. An index it does not
    // know gives null.
    EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), GetSysColorBrush(COLOR_WINDOW));
    EXPECT_EQ(GetSysColorBrush(99), nullptr);
    // Bad handles.
    SetLastError(0xDEAD);
    EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // 7 is neither TRANSPARENT nor OPAQUE, so SetBkMode returns 0, its failure value.
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x1234)), nullptr);
    EXPECT_EQ(FillRect(dc, nullptr, GetSysColorBrush(COLOR_WINDOW)), 0);
    RECT r{0, 0, 1, 1};
    // FillRect accepts a system colour index plus one cast to a brush, as well as the stock null
    // brush, and returns 1 for both.
    EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), 1);
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
    // Releasing a DC that was never handed out returns 0.
    EXPECT_EQ(ReleaseDC(nullptr, reinterpret_cast<HDC>(0x1234)), 0);
}

}  // namespace

// The screen's size and the system metrics derived from it; dialog units.
#include <atomic>

#include "platform/host/screen.h"
#include "window.h"

namespace platform::user {
namespace {

std::atomic<int> screen_width{240};
std::atomic<int> screen_height{320};

// Dialog base units of the handheld's system font.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

// a * b / c rounded to the nearest integer, halves away from zero, as MulDiv rounds.
LONG MulDivRound(LONG a, LONG b, LONG c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<LONG>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

RECT DialogUnitsToPixels(RECT rect) {
    rect.left = MulDivRound(rect.left, kBaseX, 4);
    rect.right = MulDivRound(rect.right, kBaseX, 4);
    rect.top = MulDivRound(rect.top, kBaseY, 8);
    rect.bottom = MulDivRound(rect.bottom, kBaseY, 8);
    return rect;
}

void SetScreenSize(int width, int height) {
    screen_width = width;
    screen_height = height;
    NoteScreenChange();
}

}  // namespace platform::user

using namespace platform::user;

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return screen_width;
        case SM_CYSCREEN:
            return screen_height;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return 13;
        case SM_CYCAPTION:
        case SM_CYMENU:
            return 26;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        default:
            return 0;
    }
}

LONG GetDialogBaseUnits() {
    return MAKELONG(kBaseX, kBaseY);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    Window* w = FindOrFail(dialog);
    if (w == nullptr) {
        return FALSE;
    }
    if (!w->dialog || rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *rect = DialogUnitsToPixels(*rect);
    return TRUE;
}

// What the drawing code shares with the window system: the objects behind HFONT, HBRUSH and HDC,
// and the font model.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/host/gdi_object.h"
#include "platform/host/screen.h"
#include "truetype.h"

namespace platform::gdi {

class FontObject : public GdiObject {
  public:
    FontObject(const LOGFONTW& font, bool stock) : font(font), stock(stock) {}
    bool Deletable() const override { return !stock; }
    LOGFONTW font;
    bool stock;  // the system fonts
};

class BrushObject : public GdiObject {
  public:
    BrushObject(COLORREF color, bool hollow, bool stock)
        : color(color), hollow(hollow), stock(stock) {}
    bool Deletable() const override { return !stock; }
    COLORREF color;
    bool hollow;  // NULL_BRUSH: paints nothing
    bool stock;
};

struct DcState {
    HFONT font = nullptr;  // null: the system font
    HBRUSH brush = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    int mode = OPAQUE;
};

class DeviceContext : public GdiObject {
  public:
    DeviceContext(HWND hwnd, bool paint) : hwnd(hwnd), paint(paint) {}
    HWND hwnd;   // null for the screen, which records nothing
    bool paint;  // made by BeginPaint (freed by EndPaint), else by GetDC (ReleaseDC)
    DcState state;
    std::vector<DcState> saved;
};

// A device context for a window; freed with FreeDc.
HDC NewDc(HWND hwnd, bool paint);
DeviceContext* FindDc(HDC dc);
bool FreeDc(HDC dc);

// A font's metrics in pixels, as GetTextMetricsW reports them, and the face that measures its text.
struct Metrics {
    int char_height = 11;
    int height = 13;
    int ascent = 12;
    int ave_width = 6;
    int max_width = 12;
    int weight = FW_NORMAL;
    // Null when the font files cannot be read: every character then advances by ave_width.
    std::shared_ptr<const ScaledFace> face;
};
// Tahoma at a LOGFONTW height and weight (bold from 600 up), see platform/gdi.h.
Metrics FontMetrics(LONG lf_height, LONG weight);
// A font handle's metrics; the system font's for null or an unknown handle.
Metrics MetricsOf(HFONT font);
// What the snapshot says of a font: none for null, unknown handles and the system fonts.
std::optional<user::FontRef> FontRefOf(HFONT font);
// How far a text advances, unrounded; a tab advances as far as 8 blanks.
Advance TextAdvance(std::u16string_view text, const Metrics& metrics);
// The whole pixels a text covers: its advance rounded up.
int TextWidth(std::u16string_view text, const Metrics& metrics);
// A text as shown: '&' marks the next character as a mnemonic and is not shown; "&&" shows one.
std::u16string StripPrefixes(std::u16string_view text);
// Lines of a text as DrawTextW breaks them: at line breaks unless DT_SINGLELINE, and with
// DT_WORDBREAK at blanks so that each line fits `width` (a word longer than that keeps a line of
// its own). Trailing blanks of a line are not part of it.
std::vector<std::u16string> BreakLines(std::u16string_view text, int width, UINT format,
                                       const Metrics& metrics);

// The colour of a brush: a brush object, or a system colour index + 1 as the platform accepts
// it. None for NULL_BRUSH and unknown handles.
std::optional<COLORREF> BrushColor(HBRUSH brush);

}  // namespace platform::gdi

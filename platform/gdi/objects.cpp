// Fonts, brushes, stock objects and system colours.
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "gdi_internal.h"
#include "platform/host/strings.h"

namespace platform::gdi {
namespace {

// The LOGFONTW of the stock fonts: Tahoma at normal weight and the given height. lstrcpynW keeps
// the name terminated within LF_FACESIZE.
LOGFONTW SystemLogFont(LONG height) {
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    f.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpynW(f.lfFaceName, u"Tahoma", LF_FACESIZE);
    return f;
}

struct SysColor {
    int index;
    COLORREF color;
};
// The handheld's colour scheme.
constexpr std::array kSysColors = {
    SysColor{COLOR_SCROLLBAR, RGB(192, 192, 192)},
    SysColor{COLOR_BACKGROUND, RGB(0, 0, 128)},
    SysColor{COLOR_ACTIVECAPTION, RGB(0, 0, 128)},
    SysColor{COLOR_MENU, RGB(255, 255, 255)},
    SysColor{COLOR_WINDOW, RGB(255, 255, 255)},
    SysColor{COLOR_WINDOWFRAME, RGB(0, 0, 0)},
    SysColor{COLOR_MENUTEXT, RGB(0, 0, 0)},
    SysColor{COLOR_WINDOWTEXT, RGB(0, 0, 0)},
    SysColor{COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
    SysColor{COLOR_HIGHLIGHT, RGB(0, 0, 128)},
    SysColor{COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
    SysColor{COLOR_BTNFACE, RGB(192, 192, 192)},
    SysColor{COLOR_BTNSHADOW, RGB(128, 128, 128)},
    SysColor{COLOR_GRAYTEXT, RGB(128, 128, 128)},
    SysColor{COLOR_BTNTEXT, RGB(0, 0, 0)},
    SysColor{COLOR_STATIC, RGB(255, 255, 255)},
    SysColor{COLOR_STATICTEXT, RGB(0, 0, 0)},
};

// A linear search of the table. An index missing from it gives no colour, so GetSysColor returns 0
// and GetSysColorBrush returns null.
std::optional<COLORREF> SysColorOf(int index) {
    for (const SysColor& c : kSysColors) {
        if (c.index == index) {
            return c.color;
        }
    }
    return std::nullopt;
}

// Stock objects and system-colour brushes, made once and never deleted.
struct Stock {
    // Guards both arrays during the lazy creation in GetStockObject and GetSysColorBrush.
    std::mutex mutex;
    // Indexed by stock object number. A slot stays null until first asked for, and stays null for
    // indexes MakeStock does not make.
    std::array<HGDIOBJ, 18> objects{};
    // Indexed by system colour index, and reached only for indexes found in kSysColors.
    std::array<HBRUSH, 32> sys_brushes{};
};

Stock& TheStock() {
    // Allocated once and never freed, so stock handles stay valid to the end of the process. A
    // function-local static is initialised once, even with concurrent first calls.
    static Stock* stock = new Stock;
    return *stock;
}

// Returns null for kinds it does not make. Such a slot is retried, and stays null, on each call.
std::unique_ptr<GdiObject> MakeStock(int index) {
    switch (index) {
        case WHITE_BRUSH:
            return std::make_unique<BrushObject>(RGB(255, 255, 255), false, true);
        case LTGRAY_BRUSH:
            return std::make_unique<BrushObject>(RGB(192, 192, 192), false, true);
        case GRAY_BRUSH:
            return std::make_unique<BrushObject>(RGB(128, 128, 128), false, true);
        case DKGRAY_BRUSH:
            return std::make_unique<BrushObject>(RGB(64, 64, 64), false, true);
        case BLACK_BRUSH:
            return std::make_unique<BrushObject>(RGB(0, 0, 0), false, true);
        case NULL_BRUSH:
            return std::make_unique<BrushObject>(0, true, true);
        case SYSTEM_FONT:
            return std::make_unique<FontObject>(SystemLogFont(0), true);
        case DEFAULT_GUI_FONT:
            return std::make_unique<FontObject>(SystemLogFont(-11), true);
        default:
            return nullptr;  // pens are not drawn with
    }
}

// Divides and rounds to nearest, with halves going up, for non-negative a and positive b:
// RoundDiv(5, 2) = 3 and RoundDiv(7, 3) = 2.
int RoundDiv(int a, int b) {
    return (2 * a + b) / (2 * b);
}

// The metrics of fixed character widths, for when the font files cannot be read: the system
// font is 6 x 13, the dialog base units.
Metrics FixedMetrics(LONG lf_height, int weight) {
    Metrics m;
    int c = 11;
    // A negative lfHeight is the character height itself. A positive one is the cell height,
    // scaled by 11/13. Zero gives 11, and both signs are capped at 1000. For example, 13 gives
    // RoundDiv(143, 13) = 11, and -11 gives 11.
    if (lf_height < 0) {
        c = lf_height < -1000 ? 1000 : static_cast<int>(-lf_height);
    } else if (lf_height > 0) {
        c = RoundDiv((lf_height > 1000 ? 1000 : static_cast<int>(lf_height)) * 11, 13);
    }
    c = c < 1 ? 1 : c;
    // With c = 11: leading is RoundDiv(22, 11) = 2, height is 13, and ascent is RoundDiv(110, 11)
    // + 2 = 12. The average width is RoundDiv(66, 11) = 6, or RoundDiv(33, 5) = 7 when bold, and
    // the maximum width is twice that.
    const int leading = RoundDiv(2 * c, 11);
    m.char_height = c;
    m.height = c + leading;
    m.ascent = RoundDiv(10 * c, 11) + leading;
    m.weight = weight;
    m.ave_width = weight >= FW_SEMIBOLD ? RoundDiv(3 * c, 5) : RoundDiv(6 * c, 11);
    m.ave_width = m.ave_width < 1 ? 1 : m.ave_width;
    m.max_width = 2 * m.ave_width;
    return m;
}

}  // namespace

Metrics FontMetrics(LONG lf_height, LONG weight) {
    // A weight of 0 means normal. From FW_SEMIBOLD up, the bold face and the wider fixed widths
    // are used.
    const int w = weight == 0 ? FW_NORMAL : static_cast<int>(weight);
    auto face = TahomaAt(lf_height, w >= FW_SEMIBOLD);
    // With no readable face, fall back to fixed metrics; face stays null, so TextAdvance uses
    // ave_width.
    if (!face) {
        return FixedMetrics(lf_height, w);
    }
    Metrics m;
    m.char_height = face->ppem;
    m.ascent = face->ascent;
    m.height = face->ascent + face->descent;
    m.ave_width = face->ave_width;
    m.max_width = face->max_width;
    m.weight = w;
    m.face = std::move(face);
    return m;
}

Metrics MetricsOf(HFONT font) {
    // Null and unknown handles get the system font's metrics: height 0 at normal weight.
    if (auto* f = FindGdiObjectAs<FontObject>(font); f != nullptr) {
        return FontMetrics(f->font.lfHeight, f->font.lfWeight);
    }
    return FontMetrics(0, FW_NORMAL);
}

std::optional<user::FontRef> FontRefOf(HFONT font) {
    auto* f = FindGdiObjectAs<FontObject>(font);
    // Stock fonts are left out, so only created fonts are named in the snapshot.
    if (f == nullptr || f->stock) {
        return std::nullopt;
    }
    const Metrics m = FontMetrics(f->font.lfHeight, f->font.lfWeight);
    user::FontRef ref;
    ref.face = f->font.lfFaceName;
    ref.height = f->font.lfHeight;
    ref.weight = f->font.lfWeight;
    ref.italic = f->font.lfItalic != 0;
    ref.charset = f->font.lfCharSet;
    ref.pitch_and_family = f->font.lfPitchAndFamily;
    ref.char_height = m.char_height;
    ref.average_width = m.ave_width;
    ref.line_height = m.height;
    return ref;
}

std::optional<COLORREF> BrushColor(HBRUSH brush) {
    const auto value = reinterpret_cast<UINT_PTR>(brush);
    // Handle values 1 to 32 are a system colour index + 1, so 6 means index 5. They are checked
    // before any object lookup.
    if (value > 0 && value <= 32) {
        return SysColorOf(static_cast<int>(value) - 1);
    }
    auto* b = FindGdiObjectAs<BrushObject>(brush);
    if (b == nullptr || b->hollow) {
        return std::nullopt;
    }
    return b->color;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (font == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGFONTW copy = *font;
    copy.lfFaceName[LF_FACESIZE - 1] = 0;  // a face without its NUL is cut, not read past
    return static_cast<HFONT>(AddGdiObject(std::make_unique<FontObject>(copy, false)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    // Only the RGB bytes are kept, as in SetTextColor.
    return static_cast<HBRUSH>(
        AddGdiObject(std::make_unique<BrushObject>(color & 0x00FFFFFF, false, false)));
}

HGDIOBJ GetStockObject(int object) {
    Stock& stock = TheStock();
    // Checked before locking: an index out of range gives null and creates nothing.
    if (object < 0 || object >= static_cast<int>(stock.objects.size())) {
        return nullptr;
    }
    std::lock_guard lock(stock.mutex);
    HGDIOBJ& slot = stock.objects[static_cast<std::size_t>(object)];
    // Created on first request under the lock, so concurrent callers share one object.
    if (slot == nullptr) {
        if (auto made = MakeStock(object); made != nullptr) {
            slot = AddGdiObject(std::move(made));
        }
    }
    return slot;
}

COLORREF GetSysColor(int index) {
    // Unknown indexes read as black (0).
    return SysColorOf(index).value_or(0);
}

HBRUSH GetSysColorBrush(int index) {
    const auto color = SysColorOf(index);
    if (!color) {
        return nullptr;
    }
    Stock& stock = TheStock();
    std::lock_guard lock(stock.mutex);
    HBRUSH& slot = stock.sys_brushes[static_cast<std::size_t>(index)];
    if (slot == nullptr) {
        slot =
            static_cast<HBRUSH>(AddGdiObject(std::make_unique<BrushObject>(*color, false, true)));
    }
    return slot;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
    // With a null buffer, returns the size needed. Otherwise it copies the whole structure, or
    // fails with ERROR_INSUFFICIENT_BUFFER when size is smaller; a partial copy is never made.
    auto copy_out = [&](const void* from, int bytes) {
        if (buffer == nullptr) {
            return bytes;
        }
        if (size < bytes) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, from, static_cast<std::size_t>(bytes));
        return bytes;
    };
    if (auto* f = FindGdiObjectAs<FontObject>(object); f != nullptr) {
        return copy_out(&f->font, static_cast<int>(sizeof(LOGFONTW)));
    }
    if (auto* b = FindGdiObjectAs<BrushObject>(object); b != nullptr) {
        // A hollow brush reports BS_NULL with colour 0. Any other brush reports BS_SOLID with its
        // colour and a hatch of 0.
        const LOGBRUSH lb{b->hollow ? BS_NULL : BS_SOLID, b->hollow ? 0 : b->color, 0};
        return copy_out(&lb, static_cast<int>(sizeof(LOGBRUSH)));
    }
    // Device contexts and unknown handles have no structure to report.
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

// Text and fills, recorded into the window a device context draws on.
#include <algorithm>

#include "../user/window.h"
#include "gdi_internal.h"

namespace platform::gdi {
namespace {

// Only space and tab count as blanks for breaking and trimming; any other character belongs to a
// word.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string TrimRight(std::u16string s) {
    while (!s.empty() && IsBlank(s.back())) {
        s.pop_back();
    }
    return s;
}

}  // namespace

// A single '&' is dropped and the character after it is kept, while "&&" gives one '&'. For
// example, "&Save && Exit" becomes "Save & Exit". A lone trailing '&' is dropped too.
std::u16string StripPrefixes(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

namespace {

// Greedy breaking of one paragraph at blanks. Text advances add up (nothing is kerned), so a
// line's advance grows by the blanks and the word that join it.
void BreakParagraph(std::u16string_view para, int width, const Metrics& m,
                    std::vector<std::u16string>& out) {
    // Advances are fixed-point, with kAdvanceOne units per pixel, so the width is scaled into the
    // same units.
    const Advance room = static_cast<Advance>(width) * kAdvanceOne;
    std::u16string line;
    Advance line_advance = 0;  // a line ends in a word: no blanks trail it
    std::size_t i = 0;
    bool first = true;
    // Each pass takes one run of blanks and the word after it.
    while (i < para.size()) {
        std::size_t blanks_end = i;
        while (blanks_end < para.size() && IsBlank(para[blanks_end])) {
            ++blanks_end;
        }
        std::size_t word_end = blanks_end;
        while (word_end < para.size() && !IsBlank(para[word_end])) {
            ++word_end;
        }
        const std::u16string_view blanks = para.substr(i, blanks_end - i);
        const std::u16string_view word = para.substr(blanks_end, word_end - blanks_end);
        i = word_end;
        if (word.empty()) {
            line += blanks;  // blanks at the end of the paragraph break nothing
            break;
        }
        const Advance joined = line_advance + TextAdvance(blanks, m) + TextAdvance(word, m);
        // A word joins the line when it is the paragraph's first, when the joined advance fits, or
        // when the line so far is only blanks. So a word wider than the room still gets a line.
        // For example, with no face, an ave_width of 6 and a width of 30, "aaa bbb ccc" makes
        // three lines, since 18 + 24 = 42 exceeds 30.
        if (first || joined <= room || TrimRight(line).empty()) {
            line += blanks;
            line += word;
            line_advance = joined;
            first = false;
            continue;
        }
        out.push_back(TrimRight(line));
        line = std::u16string(word);  // the blanks at a break are not shown
        // The measure restarts from the word alone, because the blanks dropped at the break are
        // not counted.
        line_advance = TextAdvance(word, m);
    }
    // The last line is always pushed, even when empty, so an empty paragraph yields one empty
    // line.
    out.push_back(TrimRight(line));
}

}  // namespace

// With a face, each character advances by the face's own width. Without one, every character
// advances by ave_width, and a tab advances by eight of either. For example, with no face and an
// ave_width of 6, "a\tb" advances 6 + 48 + 6 = 60 pixels' worth of units.
Advance TextAdvance(std::u16string_view text, const Metrics& m) {
    const Advance tab = 8 * (m.face ? m.face->AdvanceOf(u' ') : m.ave_width * kAdvanceOne);
    Advance advance = 0;
    for (char16_t c : text) {
        if (c == u'\t') {
            advance += tab;
        } else {
            advance += m.face ? m.face->AdvanceOf(c) : m.ave_width * kAdvanceOne;
        }
    }
    return advance;
}

int TextWidth(std::u16string_view text, const Metrics& m) {
    // Rounds up, so a partly covered pixel counts: 2.5 pixels of advance covers 3.
    return static_cast<int>((TextAdvance(text, m) + kAdvanceOne - 1) / kAdvanceOne);
}

std::vector<std::u16string> BreakLines(std::u16string_view text, int width, UINT format,
                                       const Metrics& m) {
    std::vector<std::u16string> lines;
    // Keeps the whole text as one line, trimmed only of trailing blanks, even if it holds CR or
    // LF.
    if (format & DT_SINGLELINE) {
        lines.push_back(TrimRight(std::u16string(text)));
        return lines;
    }
    // Empty text yields one empty line. "a\n" yields one line, and "a\n\n" yields "a" and an empty
    // line.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        const std::u16string_view para =
            text.substr(start, end == std::u16string_view::npos ? text.npos : end - start);
        if (format & DT_WORDBREAK) {
            BreakParagraph(para, width, m, lines);
        } else {
            lines.push_back(TrimRight(std::u16string(para)));
        }
        if (end == std::u16string_view::npos) {
            break;
        }
        start = end + 1;
        // A CR followed by LF is one break. LF followed by CR counts as two, with an empty line
        // between them.
        if (text[end] == u'\r' && start < text.size() && text[start] == u'\n') {
            ++start;
        }
        if (start >= text.size()) {
            break;  // a final line break starts no line
        }
    }
    return lines;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    DeviceContext* d = FindDc(dc);
    if (d == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A count of -1 means NUL-terminated, and any other negative count is refused.
    if (text == nullptr || rect == nullptr || count < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string_view raw =
        count == -1 ? std::u16string_view(text)
                    : std::u16string_view(text, static_cast<std::size_t>(count));
    // Prefixes are stripped before measuring, so widths and breaks are those of the text as shown.
    const std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(raw) : StripPrefixes(raw);
    const Metrics m = MetricsOf(d->state.font);
    const int box_width = rect->right - rect->left;
    const int box_height = rect->bottom - rect->top;
    const auto lines = BreakLines(shown, box_width, format, m);
    const int height = static_cast<int>(lines.size()) * m.height;

    // Only measures: right and bottom move to fit the widest line and all the lines, nothing is
    // recorded, and the height is returned.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& line : lines) {
            widest = std::max(widest, TextWidth(line, m));
        }
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }

    // Only a single line moves down its rectangle.
    const user::VerticalAlign valign =
        (format & DT_SINGLELINE) && (format & DT_VCENTER)  ? user::VerticalAlign::Middle
        : (format & DT_SINGLELINE) && (format & DT_BOTTOM) ? user::VerticalAlign::Bottom
                                                           : user::VerticalAlign::Top;
    // For example, with a box 40 high and one 13-pixel line, Middle gives (40 - 13) / 2 = 13 and
    // Bottom gives 27. Text taller than the box gives a negative top.
    int top = 0;  // of the text within the rectangle
    if (valign == user::VerticalAlign::Middle) {
        top = (box_height - height) / 2;
    } else if (valign == user::VerticalAlign::Bottom) {
        top = box_height - height;
    }

    // When the context's window cannot be found, nothing is recorded, but the height is still
    // returned.
    if (user::Window* w = user::Find(d->hwnd); w != nullptr) {
        user::PaintOp op;
        op.kind = "text";
        op.rect = *rect;
        op.text = shown;
        op.format = format;
        // DT_CENTER wins over DT_RIGHT when both are set.
        op.align = (format & DT_CENTER)  ? user::TextAlign::Center
                   : (format & DT_RIGHT) ? user::TextAlign::Right
                                         : user::TextAlign::Left;
        op.valign = valign;
        op.font = FontRefOf(d->state.font);
        op.color = d->state.text;
        // In transparent mode background stays unset, so the op carries no background.
        if (d->state.mode == OPAQUE) {
            op.background = d->state.background;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int line_top = top + static_cast<int>(i) * m.height;
            // Lines wholly above or below the box are left out unless DT_NOCLIP is set; a line
            // partly inside is kept. For example, with a box 20 high and 13-pixel lines, the lines
            // at 0 and 13 are kept and the line at 26 is left out.
            if ((format & DT_NOCLIP) || (line_top < box_height && line_top + m.height > 0)) {
                op.lines.push_back(lines[i]);
                op.line_widths.push_back(TextWidth(lines[i], m));
            }
        }
        w->painted.push_back(std::move(op));
    }
    // The result is where the text's bottom falls in the box. Without DT_SINGLELINE, top stays 0,
    // so this equals height.
    if (format & (DT_VCENTER | DT_BOTTOM)) {
        return top + height;
    }
    return height;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DeviceContext* d = FindDc(dc);
    if (d == nullptr || rect == nullptr) {
        SetLastError(d == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A brush handle can also be a system colour index + 1. No colour means either a hollow brush
    // or an unknown handle, and looking the handle up as a brush tells the two apart.
    const auto color = BrushColor(brush);
    if (!color) {
        if (FindGdiObjectAs<BrushObject>(brush) != nullptr) {
            return 1;  // the hollow brush fills nothing
        }
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (user::Window* w = user::Find(d->hwnd); w != nullptr) {
        user::PaintOp op;
        op.kind = "fill";
        op.rect = *rect;
        op.color = *color;
        w->painted.push_back(std::move(op));
    }
    return 1;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
    DeviceContext* d = FindDc(dc);
    if (d == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A null text is allowed only with a count of 0, which gives a width of 0 and the font's
    // height.
    if ((text == nullptr && count != 0) || count < 0 || size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Metrics m = MetricsOf(d->state.font);
    size->cx = TextWidth(std::u16string_view(text, static_cast<std::size_t>(count)), m);
    size->cy = m.height;
    return TRUE;
}

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics) {
    DeviceContext* d = FindDc(dc);
    if (d == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (metrics == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Metrics m = MetricsOf(d->state.font);
    LOGFONTW lf{};
    // When no font is selected, the stock system font supplies italic, pitch and charset. This
    // matches the system metrics MetricsOf used.
    GetObjectW(d->state.font != nullptr ? d->state.font : GetStockObject(SYSTEM_FONT), sizeof(lf),
               &lf);
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = m.height;
    metrics->tmAscent = m.ascent;
    // Descent and internal leading are derived. With a height of 13, an ascent of 12 and a
    // character height of 11, descent is 1 and leading is 2.
    metrics->tmDescent = m.height - m.ascent;
    metrics->tmInternalLeading = m.height - m.char_height;
    metrics->tmAveCharWidth = m.ave_width;
    metrics->tmMaxCharWidth = m.max_width;
    metrics->tmWeight = m.weight;
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFFFC;
    metrics->tmDefaultChar = 0x1F;
    metrics->tmBreakChar = 0x20;
    metrics->tmItalic = lf.lfItalic;
    metrics->tmPitchAndFamily = lf.lfPitchAndFamily;
    metrics->tmCharSet = lf.lfCharSet;
    return TRUE;
}

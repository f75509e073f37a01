// Text measured with Tahoma's glyph metrics: GetTextMetricsW, GetTextExtentPoint32W and
// DrawTextW pinned case by case against values worked out here from the font files' own tables
// (a few lines that read head, hhea, hmtx, cmap and OS/2), not from the platform's code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/host/fonts.h"
#include "platform/strings.h"
#include "test_font.h"

namespace {

// The tables of a TrueType file that text measuring needs, read by hand.
class FontTables {
  public:
    // Reads the whole file, then the table directory: a table count at byte 4, then 16-byte
    // records from byte 12. Each record is a 4-byte tag with the table's offset at byte 8. A file
    // shorter than 12 bytes leaves units_per_em at 0, which ok() reports.
    explicit FontTables(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        if (bytes_.size() < 12) {
            return;
        }
        for (std::size_t i = 0, n = U16(4); i < n; ++i) {
            const std::size_t entry = 12 + 16 * i;
            tables_[std::string(bytes_.data() + entry, 4)] = U32(entry + 8);
        }
        // at() throws std::out_of_range if one of these tables is missing, so such a file fails
        // the test instead of measuring with zeros.
        const std::size_t head = tables_.at("head");
        const std::size_t hhea = tables_.at("hhea");
        const std::size_t os2 = tables_.at("OS/2");
        // These are the OpenType field offsets: unitsPerEm at 18 in head; numberOfHMetrics at 34
        // and advanceWidthMax at 10 in hhea; xAvgCharWidth at 2 and the Windows ascent and descent
        // at 74 and 76 in OS/2.
        units_per_em = U16(head + 18);
        metrics_count_ = U16(hhea + 34);
        max_advance = U16(hhea + 10);
        average_width = U16(os2 + 2);
        win_ascent = U16(os2 + 74);
        win_descent = U16(os2 + 76);
        ReadCmap();
    }

    bool ok() const { return units_per_em != 0; }

    // The advance of a character in font units.
    int AdvanceUnits(char16_t c) const {
        // A character missing from the cmap measures as glyph 0. hmtx holds metrics_count_ 4-byte
        // records, each starting with the advance. Glyphs past the last record share its advance,
        // hence the clamp.
        auto it = glyphs_.find(c);
        const std::size_t glyph = it == glyphs_.end() ? 0 : it->second;
        const std::size_t hmtx = tables_.at("hmtx");
        return U16(hmtx + 4 * std::min<std::size_t>(glyph, metrics_count_ - 1));
    }

    // Adds the advances only, with no adjustment between pairs. The sum is a long long, so scaling
    // it by ppem in Extent cannot overflow an int.
    long long TextUnits(std::u16string_view text) const {
        long long units = 0;
        for (char16_t c : text) {
            units += AdvanceUnits(c);
        }
        return units;
    }

    int units_per_em = 0;
    int max_advance = 0;
    int average_width = 0;
    int win_ascent = 0;
    int win_descent = 0;

  private:
    // Font files are big-endian. Each byte goes through unsigned char first, so bytes above 0x7F
    // are not sign-extended from char.
    unsigned U16(std::size_t at) const {
        return (static_cast<unsigned char>(bytes_[at]) << 8) |
               static_cast<unsigned char>(bytes_[at + 1]);
    }
    std::size_t U32(std::size_t at) const { return (std::size_t{U16(at)} << 16) | U16(at + 2); }

    // The Unicode BMP subtable (platform 3, encoding 1, format 4).
    void ReadCmap() {
        // Only the first record for platform 3, encoding 1 is read. Without one, glyphs_ stays
        // empty and every character measures as glyph 0.
        const std::size_t cmap = tables_.at("cmap");
        for (std::size_t i = 0, n = U16(cmap + 2); i < n; ++i) {
            const std::size_t record = cmap + 4 + 8 * i;
            if (U16(record) != 3 || U16(record + 2) != 1) {
                continue;
            }
            const std::size_t sub = cmap + U32(record + 4);
            // Format 4 stores twice the segment count at byte 6. Four arrays of that many values
            // follow from byte 14, with a two-byte pad between the end codes and the start codes,
            // hence the +2.
            const std::size_t segments = U16(sub + 6) / 2;
            const std::size_t ends = sub + 14;
            const std::size_t starts = ends + 2 * segments + 2;
            const std::size_t deltas = starts + 2 * segments;
            const std::size_t offsets = deltas + 2 * segments;
            for (std::size_t s = 0; s < segments; ++s) {
                const unsigned end = U16(ends + 2 * s);
                const unsigned delta = U16(deltas + 2 * s);
                const unsigned offset = U16(offsets + 2 * s);
                // Code 0xFFFF, where the last segment ends, is left unmapped.
                for (unsigned c = U16(starts + 2 * s); c <= end && c != 0xFFFF; ++c) {
                    unsigned glyph = 0;
                    if (offset == 0) {
                        // With no range offset, the glyph is the code plus delta modulo 65536:
                        // code 0x41 with delta 0xFFE3 gives (0x41 + 0xFFE3) & 0xFFFF = 0x24.
                        glyph = (c + delta) & 0xFFFF;
                    } else {
                        // A range offset is a byte distance from its own slot in the offsets
                        // array. The glyph is read that far on, two bytes further per code past
                        // the segment start. A 0 read there is the missing glyph and gets no
                        // delta.
                        glyph = U16(offsets + 2 * s + offset + 2 * (c - U16(starts + 2 * s)));
                        glyph = glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
                    }
                    glyphs_[static_cast<char16_t>(c)] = glyph;
                }
            }
            return;
        }
    }

    std::vector<char> bytes_;
    std::map<std::string, std::size_t> tables_;
    std::map<char16_t, std::size_t> glyphs_;
    // Starts at 1 so that the clamp to metrics_count_ - 1 cannot wrap if the constructor returns
    // before reading hhea.
    std::size_t metrics_count_ = 1;
};

int Round(long long units, int ppem, int units_per_em) {
    // Scales font units to pixels, rounding halves up: 1000 units at ppem 11 with 2048 per em
    // gives (11000 + 1024) / 2048 = 5.
    return static_cast<int>((units * ppem + units_per_em / 2) / units_per_em);
}

// The pixels a text covers at a character height: its advances, scaled, rounded up.
int Extent(const FontTables& f, std::u16string_view text, int ppem) {
    // Rounds any fraction up, unlike Round: 1000 units at ppem 11 with 2048 per em gives (11000 +
    // 2047) / 2048 = 6.
    return static_cast<int>((f.TextUnits(text) * ppem + f.units_per_em - 1) / f.units_per_em);
}

int CellHeight(const FontTables& f, int ppem) {
    // Ascent and descent are rounded separately, then added, so the cell can differ by one from
    // rounding their sum.
    return Round(f.win_ascent, ppem, f.units_per_em) + Round(f.win_descent, ppem, f.units_per_em);
}

class TextMetrics : public ::testing::Test {
  protected:
    // The fixture reads both Tahoma files for each test. SetUp stops the test, naming the path, if
    // either file could not be read.
    void SetUp() override {
        ASSERT_TRUE(regular.ok()) << platform::FontFile(false) << " (fonts-wine) is not readable";
        ASSERT_TRUE(bold.ok()) << platform::FontFile(true) << " (fonts-wine) is not readable";
        dc = GetDC(nullptr);
    }
    void TearDown() override { ReleaseDC(nullptr, dc); }

    // Selects a new font; the previous one is deleted.
    void Use(LONG height, LONG weight, const char16_t* face = u"Tahoma") {
        // The stock system font is never deleted. Any other font the DC held here came from an
        // earlier Use, so deleting it once it is deselected keeps the fonts from piling up.
        const LOGFONTW lf = Font(height, weight, face);
        HFONT font = CreateFontIndirectW(&lf);
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        if (old != GetStockObject(SYSTEM_FONT)) {
            DeleteObject(old);
        }
    }
    void UseSystemFont() {
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        if (old != GetStockObject(SYSTEM_FONT)) {
            DeleteObject(old);
        }
    }

    const FontTables regular{platform::FontFile(false)};
    const FontTables bold{platform::FontFile(true)};
    HDC dc = nullptr;
};

// ppem is the pixel height a case expects. A negative height asks for it directly (-11 gives 11).
// A positive one is the whole cell including internal leading, so 14 gives 12 and 26 gives 22.
struct MetricsCase {
    const char* name;
    LONG height;
    LONG weight;
    const char16_t* face;
    int ppem;  // the character height the height asks for
    LONG tm_height;
    LONG ave_width;
};

TEST_F(TextMetrics, GetTextMetricsTable) {
    const MetricsCase cases[] = {
        {"system font", 0, FW_NORMAL, u"Tahoma", 11, 13, 7},
        {"dialogs: MS Shell Dlg 8 points", -11, FW_NORMAL, u"MS Shell Dlg", 11, 13, 7},
        {"header: -11 semibold", -11, FW_SEMIBOLD, u"Tahoma", 11, 13, 8},
        {"weight 599 is not bold", -11, 599, u"Tahoma", 11, 13, 7},
        {"name line: cell 14, weight 600", 14, 600, u"Tahoma", 12, 14, 8},
        {"clock: cell 26, weight 480", 26, 480, u"Tahoma", 22, 27, 13},
        {"title: -13 bold", -13, FW_BOLD, u"Tahoma", 13, 16, 9},
        {"tiny", -1, FW_NORMAL, u"Tahoma", 1, 1, 1},
    };
    for (const MetricsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Weights of 600 and up measure against the bold file. The 599 case checks that the
        // regular file's average width of 7 still applies just below that.
        const FontTables& f = c.weight >= 600 ? bold : regular;
        Use(c.height, c.weight, c.face);
        TEXTMETRICW tm;
        std::memset(&tm, 0xAB, sizeof tm);
        SetLastError(0xDEAD);
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        // A successful call leaves the last error as it was.
        EXPECT_EQ(GetLastError(), 0xDEADu);
        // The pinned values, and the same worked out from the tables.
        EXPECT_EQ(tm.tmHeight, c.tm_height);
        EXPECT_EQ(tm.tmAveCharWidth, c.ave_width);
        EXPECT_EQ(tm.tmHeight, CellHeight(f, c.ppem));
        EXPECT_EQ(tm.tmAscent, Round(f.win_ascent, c.ppem, f.units_per_em));
        EXPECT_EQ(tm.tmDescent, tm.tmHeight - tm.tmAscent);
        // Internal leading is the cell minus ppem: for -11 that is 13 - 11 = 2.
        EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - c.ppem);
        EXPECT_EQ(tm.tmExternalLeading, 0);
        // Widths never round down to 0, which the 1-pixel case relies on.
        EXPECT_EQ(tm.tmAveCharWidth, std::max(1, Round(f.average_width, c.ppem, f.units_per_em)));
        EXPECT_EQ(tm.tmMaxCharWidth, std::max(1, Round(f.max_advance, c.ppem, f.units_per_em)));
        EXPECT_EQ(tm.tmWeight, c.weight);
        EXPECT_EQ(tm.tmPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    }
}

struct ExtentCase {
    const char* name;
    LONG height;
    LONG weight;
    const char16_t* text;
    int count;
    SIZE size;
};

TEST_F(TextMetrics, GetTextExtentPoint32Table) {
    const ExtentCase cases[] = {
        {"a prompt", -11, FW_NORMAL, u"Specify password to Uninstall Tarvel:", 37, {180, 13}},
        {"the same in bold", -11, FW_BOLD, u"Specify password to Uninstall Tarvel:", 37, {205, 13}},
        {"the title-bar clock", -11, FW_NORMAL, u"8:00 pm", 7, {41, 13}},
        {"wide and narrow letters", -11, FW_NORMAL, u"WWWiiilll", 9, {45, 13}},
        {"a count takes that many", -11, FW_NORMAL, u"Password:", 4, {22, 13}},
        {"nothing", -11, FW_NORMAL, u"", 0, {0, 13}},
        {"a cell height", 26, 480, u"8:00 PM", 7, {0, 27}},
        {"a tab is 8 blanks", -11, FW_NORMAL, u"\t", 1, {0, 13}},
    };
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FontTables& f = c.weight >= 600 ? bold : regular;
        Use(c.height, c.weight);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        // ppem is taken from the DC's own metrics rather than from the case, so the expected width
        // follows the height the font actually got.
        const int ppem = tm.tmHeight - tm.tmInternalLeading;
        // Only count characters are measured: "Password:" with count 4 measures "Pass".
        const std::u16string_view text(c.text, static_cast<std::size_t>(c.count));
        // A tab measures as eight blanks.
        const int expected = text == u"\t" ? Extent(f, u"        ", ppem) : Extent(f, text, ppem);
        SIZE size{-7, -7};
        SetLastError(0xDEAD);
        ASSERT_TRUE(GetTextExtentPoint32W(dc, c.text, c.count, &size));
        EXPECT_EQ(GetLastError(), 0xDEADu);
        // A cx of 0 in the table means no pinned width, so such cases are checked only against the
        // tables. Empty text is still pinned, to exactly 0.
        if (c.size.cx != 0 || c.count == 0) {
            EXPECT_EQ(size.cx, c.size.cx);
        }
        EXPECT_EQ(size.cx, expected);
        // cy is the cell height even when nothing is measured.
        EXPECT_EQ(size.cy, c.size.cy);
    }
}

TEST_F(TextMetrics, GetTextExtentPoint32RefusesBadArguments) {
    // Each refused call must leave size untouched, and GetTextMetricsW on a null DC must leave
    // tm's 0xAB fill in place. The error code of the null-size call is not checked.
    SIZE size{-7, -7};
    SetLastError(0xDEAD);
    EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"x", 1, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0xDEAD);
    EXPECT_FALSE(GetTextExtentPoint32W(dc, u"x", -1, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0xDEAD);
    EXPECT_FALSE(GetTextExtentPoint32W(dc, nullptr, 1, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetTextExtentPoint32W(dc, u"x", 1, nullptr));
    EXPECT_EQ(size.cx, -7);
    EXPECT_EQ(size.cy, -7);
    TEXTMETRICW tm;
    std::memset(&tm, 0xAB, sizeof tm);
    SetLastError(0xDEAD);
    EXPECT_FALSE(GetTextMetricsW(nullptr, &tm));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(tm.tmHeight, static_cast<LONG>(0xABABABAB));
}

struct DrawCase {
    const char* name;
    const char16_t* text;
    UINT format;
    RECT rect;
    std::vector<std::u16string> lines;  // as the text breaks
    int result;
    RECT calc;  // the rectangle DT_CALCRECT gives back for the same text and format
};

// The system font: lines 13 pixels apart.
TEST_F(TextMetrics, DrawTextTable) {
    // In the centred case, the line sits (33 - 13) / 2 = 10 pixels down, so the drawn height
    // returned is 10 + 13 = 23, while DT_CALCRECT gives only the line's 13.
    const DrawCase cases[] = {
        {"one line",
         u"Password:",
         DT_NOPREFIX,
         {0, 0, 100, 20},
         {u"Password:"},
         13,
         {0, 0, 50, 13}},
        {"a word that does not fit goes to the next line",
         u"Specify password to Uninstall Tarvel:",
         DT_WORDBREAK,
         {0, 0, 150, 100},
         {u"Specify password to Uninstall", u"Tarvel:"},
         26,
         {0, 0, 142, 26}},
        {"a line exactly as wide as the box fits",
         u"Specify password to Uninstall Tarvel:",
         DT_WORDBREAK,
         {0, 0, 180, 100},
         {u"Specify password to Uninstall Tarvel:"},
         13,
         {0, 0, 180, 13}},
        {"one pixel less breaks it",
         u"Specify password to Uninstall Tarvel:",
         DT_WORDBREAK,
         {0, 0, 179, 100},
         {u"Specify password to Uninstall", u"Tarvel:"},
         26,
         {0, 0, 142, 26}},
        {"breaks at line ends",
         u"Setting to secure your device when \nthe Wireless Mode is Off.",
         DT_WORDBREAK | DT_NOPREFIX,
         {0, 0, 240, 100},
         {u"Setting to secure your device when", u"the Wireless Mode is Off."},
         26,
         {0, 0, 171, 26}},
        {"trailing blanks break nothing",
         u"Auto Lock:           ",
         DT_WORDBREAK | DT_NOPREFIX,
         {0, 0, 66, 20},
         {u"Auto Lock:"},
         13,
         {0, 0, 52, 13}},
        {"a long word keeps its line",
         u"abcdefghijkl x",
         DT_WORDBREAK,
         {0, 0, 30, 100},
         {u"abcdefghijkl", u"x"},
         26,
         {0, 0, 59, 26}},
        {"single line ignores breaks",
         u"Tarvel\nLock",
         DT_SINGLELINE,
         {0, 0, 100, 20},
         {u"Tarvel\nLock"},
         13,
         {0, 0, 0, 13}},
        {"prefix removed", u"&Set && go", 0, {0, 0, 100, 20}, {u"Set & go"}, 13, {0, 0, 42, 13}},
        {"centred lines keep their widths",
         u"09:05",
         DT_SINGLELINE | DT_CENTER | DT_VCENTER,
         {0, 0, 100, 33},
         {u"09:05"},
         23,
         {0, 0, 31, 13}},
    };
    // The system font has ppem 11, so every expected extent below is the regular file at 11.
    UseSystemFont();
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The calculated width is the widest line's extent, worked out from the tables.
        int widest = 0;
        for (const auto& line : c.lines) {
            widest = std::max(widest, Extent(regular, line, 11));
        }
        // A single-line case measures its one line as given, newline included. Only its right edge
        // is compared against the calculated rectangle.
        if (c.format & DT_SINGLELINE) {
            widest = Extent(regular, c.lines[0], 11);
        }
        // A broken line is full: the next word would not have fit.
        const bool paragraph = std::u16string_view(c.text).find(u'\n') == std::u16string_view::npos;
        for (std::size_t i = 0; paragraph && i + 1 < c.lines.size(); ++i) {
            // next is the first word of the following line. With a blank added it must overflow
            // the box, or the break came too early.
            const std::u16string next = c.lines[i + 1].substr(0, c.lines[i + 1].find(u' '));
            EXPECT_GT(Extent(regular, c.lines[i] + u" " + next, 11), c.rect.right - c.rect.left);
        }
        RECT r = c.rect;
        SetLastError(0xDEAD);
        EXPECT_EQ(DrawTextW(dc, c.text, -1, &r, c.format), c.result);
        EXPECT_EQ(GetLastError(), 0xDEADu);
        EXPECT_EQ(r, c.rect);  // drawing leaves the rectangle alone
        RECT calc = c.rect;
        // With DT_CALCRECT the return is the text's height. It equals calc.bottom because every
        // rectangle here starts at top 0.
        EXPECT_EQ(DrawTextW(dc, c.text, -1, &calc, c.format | DT_CALCRECT), c.calc.bottom);
        EXPECT_EQ(calc.right, widest);
        if ((c.format & DT_SINGLELINE) == 0) {
            EXPECT_EQ(calc, c.calc);
        }
    }
}

// Without its font files the handheld still measures: every character as wide as the average.
TEST_F(TextMetrics, MissingFontFilesFallBackToFixedWidths) {
    // The real folder is kept so that it can be put back. All measuring happens before the restore
    // and every check after it, so the fonts are back in place by the time any check runs.
    const std::filesystem::path folder = platform::FontFile(false).parent_path();
    platform::SetFontFolder("/nonexistent/fonts");
    Use(-11, FW_NORMAL);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, u"Tarvel", 6, &size));
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(dc, &tm));
    RECT r{0, 0, 60, 100};
    const int height = DrawTextW(dc, u"This device is protected by:", -1, &r, DT_WORDBREAK);
    platform::SetFontFolder(folder);
    // Each of the six characters takes the 6-pixel average width: 6 × 6 = 36.
    EXPECT_EQ(size.cx, 36);
    EXPECT_EQ(size.cy, 13);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    // At 6 pixels per character a 60-pixel box holds 10 characters, so "device is" (9) fits on one
    // line but "device is protected" does not.
    EXPECT_EQ(height, 52);  // "This" / "device is" / "protected" / "by:"
}

}  // namespace

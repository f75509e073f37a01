// Tahoma's metrics from its TrueType files, with FreeType.
#include "truetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/host/fonts.h"

namespace platform::gdi {
namespace {

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;

struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// What sizing a face needs of its file, in font units.
struct FileMetrics {
    int units_per_em = 0;
    int win_ascent = 0;
    int win_descent = 0;
    int average_width = 0;
    int max_advance = 0;
};

// Rounds to the nearest unit by adding half the divisor before dividing, in 64 bits so the product
// cannot overflow an int; e.g. Scale(1000, 11, 2048) = (11000 + 1024) / 2048 = 5.
int Scale(int units, int ppem, int units_per_em) {
    return static_cast<int>((static_cast<long long>(units) * ppem + units_per_em / 2) /
                            units_per_em);
}

// Advances are unhinted: the page places glyphs at fractional positions, and hinting would
// move them to whole pixels one glyph at a time.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

class FreeTypeFace final : public ScaledFace {
  public:
    explicit FreeTypeFace(Face face) : face_(std::move(face)) {}

    // Advances are cached per character. On a miss, FT_Get_Char_Index gives glyph 0 for an absent
    // character, and FreeType then reports that glyph's advance. On a face sized with
    // FT_Set_Pixel_Sizes, FT_Get_Advance answers in 16.16 pixels, the same unit as Advance.
    Advance AdvanceOf(char16_t c) const override {
        // The one lock serializes the cache and every FreeType call on face_.
        std::lock_guard lock(mutex_);
        if (auto it = advances_.find(c); it != advances_.end()) {
            return it->second;
        }
        FT_Fixed advance = 0;
        const FT_UInt glyph = FT_Get_Char_Index(face_.get(), c);
        if (FT_Get_Advance(face_.get(), glyph, kLoadFlags, &advance) != 0) {
            // A failed lookup is cached as 0, so it is not retried.
            advance = 0;
        }
        advances_.emplace(c, advance);
        return advance;
    }

  private:
    Face face_;
    mutable std::mutex mutex_;  // a face is used by one thread at a time
    mutable std::unordered_map<char16_t, Advance> advances_;
};

// All process-wide font state, guarded by `mutex`. The library starts on the first open. Metrics
// are kept per file path, sized faces per path and ppem, and `unreadable` lists the paths whose
// problem has been reported.
struct Fonts {
    std::mutex mutex;
    std::filesystem::path folder = "/usr/share/wine/fonts";  // Debian's fonts-wine
    Library library;
    std::map<std::string, FileMetrics> files;
    // Keyed by the resolved ppem, so different LOGFONT heights that resolve to one size share a
    // face.
    std::map<std::pair<std::string, int>, std::shared_ptr<const ScaledFace>> faces;
    std::set<std::string> unreadable;  // said once each
};

// Made once and never destroyed: faces handed out stay valid until the process ends.
Fonts& TheFonts() {
    static Fonts* fonts = new Fonts;
    return *fonts;
}

// Built from the current folder, so after SetFontFolder new lookups use new paths, while entries
// cached under old paths remain.
std::filesystem::path FileIn(const Fonts& fonts, bool bold) {
    return fonts.folder / (bold ? "tahomabd.ttf" : "tahoma.ttf");
}

void Unreadable(Fonts& fonts, const std::string& file, const char* why, int error) {
    // insert is false for a path already listed, so each path is reported once. From then on,
    // OpenFace refuses that path at once, at every size.
    if (fonts.unreadable.insert(file).second) {
        std::fprintf(stderr,
                     "platform: cannot read the font file %s (%s, FreeType error %d): text is "
                     "measured with fixed character widths instead\n",
                     file.c_str(), why, error);
    }
}

// The caller holds fonts.mutex; each call opens a fresh FreeType face that the caller owns.
Face OpenFace(Fonts& fonts, const std::string& file) {
    if (fonts.unreadable.contains(file)) {
        return nullptr;
    }
    if (!fonts.library) {
        FT_Library library = nullptr;
        if (const FT_Error error = FT_Init_FreeType(&library); error != 0) {
            Unreadable(fonts, file, "FreeType does not start", error);
            return nullptr;
        }
        fonts.library.reset(library);
    }
    FT_Face face = nullptr;
    if (const FT_Error error = FT_New_Face(fonts.library.get(), file.c_str(), 0, &face);
        error != 0) {
        Unreadable(fonts, file, "missing or damaged", error);
        return nullptr;
    }
    // Owned from here, so each refusal below frees the face on return.
    Face owned(face);
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        Unreadable(fonts, file, "not a scalable font", 0);
        return nullptr;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        Unreadable(fonts, file, "no Unicode character map", 0);
        return nullptr;
    }
    return owned;
}

// A failed read is not stored here, but OpenFace's unreadable set makes later calls fail quickly.
const FileMetrics* MetricsOfFile(Fonts& fonts, const std::string& file) {
    if (auto it = fonts.files.find(file); it != fonts.files.end()) {
        return &it->second;
    }
    Face face = OpenFace(fonts, file);
    if (!face) {
        return nullptr;
    }
    FileMetrics m;
    m.units_per_em = face->units_per_EM;
    m.max_advance = face->max_advance_width;
    m.win_ascent = face->ascender;
    // FreeType's descender is negative; it is stored positive so that ascent plus descent is the
    // cell height.
    m.win_descent = -face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
        os2 != nullptr) {
        // The handheld sizes cells by the Windows ascent and descent.
        m.win_ascent = os2->usWinAscent;
        m.win_descent = os2->usWinDescent;
        m.average_width = os2->xAvgCharWidth;
    }
    if (m.average_width <= 0) {
        m.average_width = m.max_advance / 2;
    }
    return &fonts.files.emplace(file, m).first->second;
}

// A negative height gives the pixel size directly, capped at 1000. A positive cell height is
// converted to an em, e.g. 13 with units_per_em 2048 and ascent plus descent 2472 gives (26624 +
// 1236) / 2472 = 11.
int PixelSize(LONG lf_height, const FileMetrics& m) {
    constexpr LONG kLargest = 1000;
    if (lf_height == 0) {
        return 11;  // the system font
    }
    if (lf_height < 0) {
        return static_cast<int>(lf_height < -kLargest ? kLargest : -lf_height);
    }
    const int cell = static_cast<int>(lf_height > kLargest ? kLargest : lf_height);
    // TahomaAt has already refused a zero or negative ascent plus descent, so this divisor is
    // positive.
    const int ppem = Scale(cell, m.units_per_em, m.win_ascent + m.win_descent);
    return ppem < 1 ? 1 : ppem;
}

}  // namespace

// The lock is held for the whole lookup. Metrics come from one opened face, and each size gets a
// face of its own, because a FreeType face holds one size at a time.
std::shared_ptr<const ScaledFace> TahomaAt(LONG lf_height, bool bold) {
    Fonts& fonts = TheFonts();
    std::lock_guard lock(fonts.mutex);
    const std::string file = FileIn(fonts, bold).string();
    const FileMetrics* m = MetricsOfFile(fonts, file);
    if (m == nullptr || m->win_ascent + m->win_descent <= 0) {
        return nullptr;
    }
    const int ppem = PixelSize(lf_height, *m);
    // operator[] inserts an empty slot on a miss, and an empty slot left by a failure counts as a
    // miss next time.
    auto& slot = fonts.faces[{file, ppem}];
    if (slot) {
        return slot;
    }
    Face face = OpenFace(fonts, file);
    if (!face) {
        return nullptr;
    }
    if (const FT_Error error = FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(ppem));
        error != 0) {
        // A sizing failure marks the whole file unreadable.
        Unreadable(fonts, file, "cannot be sized", error);
        return nullptr;
    }
    // The face is filled in completely before it is stored and returned.
    auto sized = std::make_shared<FreeTypeFace>(std::move(face));
    sized->ppem = ppem;
    sized->ascent = Scale(m->win_ascent, ppem, m->units_per_em);
    sized->descent = Scale(m->win_descent, ppem, m->units_per_em);
    // Both widths are floored at 1, so a small ppem never yields 0.
    sized->ave_width = std::max(1, Scale(m->average_width, ppem, m->units_per_em));
    sized->max_width = std::max(1, Scale(m->max_advance, ppem, m->units_per_em));
    slot = sized;
    return slot;
}

}  // namespace platform::gdi

namespace platform {

// Read under the lock because SetFontFolder may change the folder concurrently.
std::filesystem::path FontFile(bool bold) {
    gdi::Fonts& fonts = gdi::TheFonts();
    std::lock_guard lock(fonts.mutex);
    return gdi::FileIn(fonts, bold);
}

void SetFontFolder(const std::filesystem::path& folder) {
    gdi::Fonts& fonts = gdi::TheFonts();
    std::lock_guard lock(fonts.mutex);
    // This affects only later lookups; faces already handed out keep the files they were opened
    // from.
    fonts.folder = folder;
}

}  // namespace platform

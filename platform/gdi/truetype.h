// Glyph metrics of the handheld's TrueType faces, read with FreeType.
//
// A face is measured the way the device's page lays text out (unhinted advances, no kerning), so
// that a line the platform breaks breaks at the same place on the page.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/types.h"

namespace platform::gdi {

// Advances in 1/65536 pixel.
using Advance = std::int64_t;
inline constexpr Advance kAdvanceOne = 65536;

// One face at one pixel size.
class ScaledFace {
  public:
    virtual ~ScaledFace() = default;
    int ppem = 0;  // the character (em) height in pixels
    int ascent = 0;
    int descent = 0;
    int ave_width = 0;
    int max_width = 0;
    // The advance of a character; characters the face lacks advance as its missing-glyph box.
    virtual Advance AdvanceOf(char16_t c) const = 0;
};

// Tahoma, or Tahoma Bold, at the size a LOGFONTW height asks for: a negative height is the
// character height in pixels, a positive one the cell height (ascent + descent), 0 the system
// font's 11 pixels. Null when the font file cannot be read (said once per file, on stderr).
// Faces are made once per file and size and live as long as the process.
std::shared_ptr<const ScaledFace> TahomaAt(LONG lf_height, bool bold);

}  // namespace platform::gdi

// The handheld's TrueType files: Tahoma and Tahoma Bold, the faces every text of the handheld is
// measured with (the platform) and drawn with (the device's page), so both break lines alike.
#pragma once

#include <filesystem>

namespace platform {

// The file of the regular or the bold face, in the font folder.
std::filesystem::path FontFile(bool bold);

// Test seam: the folder the font files are read from (Debian's fonts-wine folder until set).
// Measuring falls back to fixed character widths, saying so once, when a file cannot be read.
void SetFontFolder(const std::filesystem::path& folder);

}  // namespace platform

// The font the handheld's dialogs ask for, as the drawing tests build it: a face (Tahoma unless
// told), a height in the font's units (negative: the character height in pixels) and a weight.
#pragma once

#include "platform/gdi.h"
#include "platform/strings.h"

inline LOGFONTW Font(LONG height, LONG weight, const char16_t* face = u"Tahoma") {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    return lf;
}

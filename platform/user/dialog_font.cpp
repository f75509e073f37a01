// The font a dialog template names (DS_SETFONT): face, point size, weight, italic, charset.
#include "dialog.h"
#include "platform/gdi.h"
#include "platform/host/strings.h"

namespace platform::user {

// The handheld's screen has 96 pixels per inch: 8 points are 11 pixels.
HFONT CreateDialogFont(const DialogTemplate& t) {
    LOGFONTW lf{};
    lf.lfHeight = -((t.point_size * 96 * 2 + 72) / (72 * 2));
    lf.lfWeight = t.weight != 0 ? t.weight : FW_NORMAL;
    lf.lfItalic = t.italic != 0 ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(t.charset);
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    lstrcpynW(lf.lfFaceName, t.font_face.c_str(), LF_FACESIZE);
    return CreateFontIndirectW(&lf);
}

}  // namespace platform::user

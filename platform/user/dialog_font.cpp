// The font a dialog template names (DS_SETFONT): face, point size, weight, italic, charset.
#include <memory>

#include "dialog.h"
#include "platform/gdi_object.h"

namespace platform::user {
namespace {

class DialogFont : public GdiObject {
  public:
    DialogFont(std::u16string face, int points, int weight, bool italic, int charset)
        : face_(std::move(face)),
          points_(points),
          weight_(weight),
          italic_(italic),
          charset_(charset) {}

  private:
    std::u16string face_;
    int points_;
    int weight_;
    bool italic_;
    int charset_;
};

}  // namespace

HFONT CreateDialogFont(const DialogTemplate& t) {
    return static_cast<HFONT>(AddGdiObject(std::make_unique<DialogFont>(
        t.font_face, t.point_size, t.weight != 0 ? t.weight : 400, t.italic != 0, t.charset)));
}

}  // namespace platform::user

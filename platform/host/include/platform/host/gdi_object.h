// The table behind GDI handles (bitmaps, icons, fonts, brushes ...).
//
// Every GDI object of the platform derives from GdiObject and is handed out as the handle that
// AddGdiObject returns; DeleteObject (and DestroyIcon) remove it. A handle is checked against the
// table before use, so a stale or foreign handle is refused instead of followed.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/types.h"

namespace platform {

class GdiObject {
  public:
    virtual ~GdiObject() = default;
    // Stock objects answer false: DeleteObject leaves them alone (and still succeeds).
    virtual bool Deletable() const { return true; }
};

// Takes ownership; the handle stays valid until RemoveGdiObject.
HGDIOBJ AddGdiObject(std::unique_ptr<GdiObject> object);
// The live object of a handle, or null.
GdiObject* FindGdiObject(HGDIOBJ handle);
template <typename T>
T* FindGdiObjectAs(HGDIOBJ handle) {
    return dynamic_cast<T*>(FindGdiObject(handle));
}
// Destroys the object; false for an unknown handle.
bool RemoveGdiObject(HGDIOBJ handle);
// How many objects the process holds right now, stock objects included: what a leak check
// compares before and after.
std::size_t GdiObjectCount();

}  // namespace platform

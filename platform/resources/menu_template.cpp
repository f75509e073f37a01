// MENU templates (the classic form): a 4-byte header (version 0, offset to the items), then the
// items in order. A popup item is flags and text followed by its own items; any other item is
// flags, command id and text. MF_END marks the last item of each level.
#include "byte_reader.h"
#include "platform/host/resources.h"

namespace platform::resources {
namespace {

// Deeper nesting than a handheld's screen can show is taken as damage.
constexpr int kMaxDepth = 8;

bool ParseLevel(ByteReader& in, int depth, std::vector<MenuItem>& out) {
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        auto flags = in.U16();
        if (!flags)
            return false;
        MenuItem item;
        item.flags = *flags & ~MF_END;
        if ((*flags & MF_POPUP) == 0) {
            auto id = in.U16();
            if (!id)
                return false;
            item.id = *id;
        }
        auto text = in.WideText();
        if (!text)
            return false;
        item.text = std::move(*text);
        if (item.flags & MF_POPUP) {
            if (!ParseLevel(in, depth + 1, item.items))
                return false;
        } else if (item.flags == 0 && item.id == 0 && item.text.empty()) {
            item.flags = MF_SEPARATOR;
        }
        out.push_back(std::move(item));
        if (*flags & MF_END)
            return true;
    }
}

}  // namespace

std::expected<Menu, DWORD> ParseMenuTemplate(std::span<const std::byte> data) {
    ByteReader in(data);
    auto version = in.U16();
    auto offset = in.U16();
    if (!offset)
        return std::unexpected(static_cast<DWORD>(ERROR_BAD_FORMAT));
    if (*version != 0)  // MENUEX templates are not used on the handheld
        return std::unexpected(static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    Menu menu;
    if (!in.Skip(*offset) || !ParseLevel(in, 0, menu.items))
        return std::unexpected(static_cast<DWORD>(ERROR_BAD_FORMAT));
    return menu;
}

}  // namespace platform::resources

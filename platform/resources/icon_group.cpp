// Icon groups: a directory (reserved 0, type 1, count) of 14-byte entries, each naming the RT_ICON
// resource that holds one size of the icon.
#include "byte_reader.h"
#include "platform/host/resources.h"

namespace platform::resources {

std::expected<std::vector<IconDirEntry>, DWORD> ParseIconGroup(std::span<const std::byte> data) {
    ByteReader in(data);
    auto reserved = in.U16(), type = in.U16(), count = in.U16();
    if (!count || *reserved != 0 || *type != 1 || *count == 0)
        return std::unexpected(static_cast<DWORD>(ERROR_BAD_FORMAT));
    std::vector<IconDirEntry> entries;
    for (WORD i = 0; i < *count; ++i) {
        auto w = in.U8(), h = in.U8();
        const bool skipped = in.Skip(2);  // colour count, reserved
        auto planes = in.U16(), bits = in.U16();
        auto bytes = in.U32();
        auto id = in.U16();
        if (!w || !h || !skipped || !planes || !bits || !bytes || !id)
            return std::unexpected(static_cast<DWORD>(ERROR_BAD_FORMAT));
        entries.push_back(IconDirEntry{*w == 0 ? 256 : *w, *h == 0 ? 256 : *h, *bits, *bytes, *id});
    }
    return entries;
}

}  // namespace platform::resources

// The .res format windres writes: a sequence of entries, each a header (data size, header size,
// type, name, then fixed fields) followed by the data, both padded to 4 bytes. The first entry is
// an empty one that marks the file as 32-bit resources.
#include <algorithm>

#include "byte_reader.h"
#include "platform/host/resources.h"
#include "platform/host/strings.h"

namespace platform::resources {
namespace {

std::optional<ResourceName> ReadName(ByteReader& in) {
    auto first = in.U16();
    if (!first)
        return std::nullopt;
    ResourceName name;
    if (*first == 0xFFFF) {
        auto id = in.U16();
        if (!id)
            return std::nullopt;
        name.id = *id;
        return name;
    }
    if (!in.Seek(in.position() - 2))
        return std::nullopt;
    auto text = in.WideText();
    if (!text || text->empty())
        return std::nullopt;
    name.text = std::move(*text);
    return name;
}

}  // namespace

std::expected<std::vector<ResourceEntry>, DWORD> ParseRes(std::span<const std::byte> res) {
    std::vector<ResourceEntry> entries;
    ByteReader in(res);
    while (!in.at_end()) {
        const std::size_t start = in.position();
        auto data_size = in.U32();
        auto header_size = in.U32();
        // 16 bytes of fixed fields follow the names; the shortest names are 4 bytes each.
        if (!data_size || !header_size || *header_size < 8 + 4 + 4 + 16 ||
            *header_size > in.remaining() + 8 || *header_size % 4 != 0) {
            return std::unexpected(static_cast<DWORD>(ERROR_BAD_FORMAT));
        }
        const std::size_t header_end = start + *header_size;
        ByteReader header(res.first(header_end));
        header.Seek(in.position());
        auto type = ReadName(header);
        auto name = ReadName(header);
        if (!type || !name || !header.Align(4) || header_end - header.position() != 16) {
            return std::unexpected(static_cast<DWORD>(ERROR_BAD_FORMAT));
        }
        header.Skip(4);  // data version
        header.Skip(2);  // memory flags
        const WORD language = *header.U16();
        in.Seek(header_end);
        auto data = in.Bytes(*data_size);
        if (!data || !in.Align(4)) {
            return std::unexpected(static_cast<DWORD>(ERROR_BAD_FORMAT));
        }
        const bool marker = *data_size == 0 && type->text.empty() && type->id == 0;
        if (!marker) {
            entries.push_back(ResourceEntry{std::move(*type), std::move(*name), language, *data});
        }
    }
    return entries;
}

bool NameMatches(const ResourceName& stored, LPCWSTR wanted) {
    if (wanted == nullptr)
        return false;
    if (IS_INTRESOURCE(wanted)) {
        return stored.text.empty() && stored.id == LOWORD(reinterpret_cast<ULONG_PTR>(wanted));
    }
    const std::u16string_view text(wanted, static_cast<std::size_t>(lstrlenW(wanted)));
    if (text.size() > 1 && text[0] == u'#') {
        DWORD id = 0;
        for (char16_t c : text.substr(1)) {
            if (c < u'0' || c > u'9' || id > 0xFFFF)
                return false;
            id = id * 10 + static_cast<DWORD>(c - u'0');
        }
        return stored.text.empty() && id <= 0xFFFF && stored.id == id;
    }
    return !stored.text.empty() && EqualsIgnoreCase(stored.text, text);
}

}  // namespace platform::resources

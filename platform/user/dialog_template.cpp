/*
 * Parses a binary dialog template, classic or extended, into a DialogTemplate with one DialogItem
 * per control. Reader is a cursor over the bytes: each read checks the room left, and the first
 * shortfall sets a sticky failure flag after which reads return zeros and empty text. The parser
 * therefore checks the flag once after the header and once per item instead of after every field.
 * Any failure makes the whole parse ERROR_BAD_FORMAT, and each item's creation data is a span into
 * the input bytes, so those bytes must outlive the result.
 */
#include <algorithm>
#include "dialog_template.h"

#include <cstring>
#include <optional>

namespace platform::user {
namespace {

// Reads little-endian fields from the template, never past its end.
class Reader {
  public:
    explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t offset() const { return offset_; }

    template <typename T>
    T Read() {
        T value{};
        // The subtraction cannot wrap, because offset_ never passes the size; AlignTo clamps it
        // too.
        if (!ok_ || bytes_.size() - offset_ < sizeof(T)) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, bytes_.data() + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }

    std::u16string ReadText() {
        std::u16string text;
        for (;;) {
            const auto c = Read<char16_t>();
            // A missing terminator ends the text at the end of the data and sets the failure flag
            // through Read.
            if (!ok_ || c == 0) {
                return text;
            }
            text.push_back(c);
        }
    }

    // A first word of 0 gives an empty name, and 0xFFFF means an ordinal word follows. Any other
    // value is the first character of a NUL-terminated text. For example, 0xFFFF then 0x0080 gives
    // ordinal 0x80.
    NameOrOrdinal ReadNameOrOrdinal() {
        NameOrOrdinal n;
        const auto first = Read<WORD>();
        if (!ok_ || first == 0) {
            return n;
        }
        if (first == 0xFFFF) {
            n.is_ordinal = true;
            n.ordinal = Read<WORD>();
            return n;
        }
        n.text.push_back(static_cast<char16_t>(first));
        n.text += ReadText();
        return n;
    }

    std::span<const std::byte> Take(std::size_t n) {
        if (!ok_ || bytes_.size() - offset_ < n) {
            ok_ = false;
            return {};
        }
        auto part = bytes_.subspan(offset_, n);
        offset_ += n;
        return part;
    }

    void AlignTo(std::size_t alignment) {
        // Rounds up to a multiple; offset 14 with alignment 4 becomes 16.
        const std::size_t aligned = (offset_ + alignment - 1) / alignment * alignment;
        // Padding at the very end of the data may be missing; that is no error by itself.
        offset_ = std::min(aligned, bytes_.size());
    }

  private:
    std::span<const std::byte> bytes_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

std::optional<DialogItem> ReadItem(Reader& r, bool extended) {
    DialogItem item;
    r.AlignTo(4);
    if (extended) {
        item.help_id = r.Read<DWORD>();
        item.ex_style = r.Read<DWORD>();
        item.style = r.Read<DWORD>();
    } else {
        item.style = r.Read<DWORD>();
        item.ex_style = r.Read<DWORD>();
    }
    item.x = r.Read<short>();
    item.y = r.Read<short>();
    item.cx = r.Read<short>();
    item.cy = r.Read<short>();
    // Control ids are 32-bit in extended templates and 16-bit in classic ones.
    item.id = extended ? r.Read<DWORD>() : r.Read<WORD>();
    item.window_class = r.ReadNameOrOrdinal();
    item.title = r.ReadNameOrOrdinal();
    // The creation data: a count of the bytes that follow it.
    const auto data_size = r.Read<WORD>();
    // A size of 0 leaves data as an empty span.
    if (data_size != 0) {
        item.data = r.Take(data_size);
    }
    if (!r.ok()) {
        return std::nullopt;
    }
    return item;
}

}  // namespace

std::u16string PredefinedClassName(WORD ordinal) {
    switch (ordinal) {
        case 0x0080:
            return u"Button";
        case 0x0081:
            return u"Edit";
        case 0x0082:
            return u"Static";
        case 0x0083:
            return u"ListBox";
        case 0x0084:
            return u"ScrollBar";
        case 0x0085:
            return u"ComboBox";
        default:
            return {};
    }
}

std::expected<DialogTemplate, DWORD> ParseDialogTemplate(std::span<const std::byte> bytes) {
    Reader r(bytes);
    DialogTemplate t;
    const auto version = r.Read<WORD>();
    const auto signature = r.Read<WORD>();
    // Extended templates begin with version 1 and signature 0xFFFF. Data shorter than four bytes
    // is read as classic and then fails the later checks.
    t.extended = r.ok() && version == 1 && signature == 0xFFFF;
    // Starts over at offset 0, because in a classic template those same four bytes are the style.
    r = Reader(bytes);
    WORD count = 0;
    if (t.extended) {
        r.Read<WORD>();
        r.Read<WORD>();
        t.help_id = r.Read<DWORD>();
        t.ex_style = r.Read<DWORD>();
        t.style = r.Read<DWORD>();
    } else {
        t.style = r.Read<DWORD>();
        t.ex_style = r.Read<DWORD>();
    }
    count = r.Read<WORD>();
    t.x = r.Read<short>();
    t.y = r.Read<short>();
    t.cx = r.Read<short>();
    t.cy = r.Read<short>();
    t.menu = r.ReadNameOrOrdinal();
    t.window_class = r.ReadNameOrOrdinal();
    t.title = r.ReadText();
    // The font fields appear only with DS_SETFONT, and weight, italic and charset only in extended
    // templates.
    if (t.style & DS_SETFONT) {
        t.point_size = r.Read<WORD>();
        if (t.extended) {
            t.weight = r.Read<WORD>();
            t.italic = r.Read<BYTE>();
            t.charset = r.Read<BYTE>();
        }
        t.font_face = r.ReadText();
    }
    if (!r.ok()) {
        return std::unexpected(static_cast<DWORD>(ERROR_BAD_FORMAT));
    }
    t.items.reserve(count);
    // An item that runs short fails the whole parse, so no partial template is returned.
    for (WORD i = 0; i < count; ++i) {
        auto item = ReadItem(r, t.extended);
        if (!item) {
            return std::unexpected(static_cast<DWORD>(ERROR_BAD_FORMAT));
        }
        t.items.push_back(std::move(*item));
    }
    return t;
}

}  // namespace platform::user

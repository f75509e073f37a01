// The resource parsers on damaged input: every truncation and a table of crafted headers fail
// cleanly (the sanitizer build turns any read outside the data into a failure).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/host/resources.h"
#include "resource.h"

namespace {

using platform::resources::Find;
using Bytes = std::vector<std::byte>;

// An owned copy of a resource's bytes, so prefixes of it can be cut.
Bytes Copy(std::span<const std::byte> data) {
    return Bytes(data.begin(), data.end());
}

// Writes little-endian fields.
struct Builder {
    Bytes bytes;
    Builder& U8(unsigned v) {
        bytes.push_back(static_cast<std::byte>(v));
        return *this;
    }
    // Low byte first, so U16(0xFFFF).U16(5) writes FF FF 05 00.
    Builder& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    Builder& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // UTF-16 units followed by a zero terminator; u"p" writes 4 bytes.
    Builder& Text(std::u16string_view text) {
        for (char16_t c : text)
            U16(c);
        return U16(0);
    }
};

// A 40-byte info header: size, width, height, one plane, bit count and compression, then image
// size and both resolutions as 0, the colours-used count from used, and important colours as 0.
Bytes InfoHeader(std::int32_t w, std::int32_t h, unsigned bits, std::uint32_t compression,
                 std::uint32_t used = 0) {
    Builder b;
    b.U32(40)
        .U32(static_cast<std::uint32_t>(w))
        .U32(static_cast<std::uint32_t>(h))
        .U16(1)
        .U16(bits);
    b.U32(compression).U32(0).U32(0).U32(0).U32(used).U32(0);
    return b.bytes;
}

TEST(ResParser, EveryTruncationOfTheEmbeddedResourcesIsRefusedOrStopsAtAnEntry) {
    // The whole .res is not reachable, so rebuild one from two real entries.
    auto dialog = Find(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_NOTICE));
    ASSERT_TRUE(dialog);
    Builder res;
    // The marker entry: no data and a 32-byte header made of 8 bytes of sizes, two 4-byte id names
    // and 16 fixed bytes. Its type id of 0 makes ParseRes drop it.
    res.U32(0).U32(32).U16(0xFFFF).U16(0).U16(0xFFFF).U16(0).U32(0).U16(0).U16(0).U32(0).U32(0);
    // A cut at this offset, or at second, holds only whole entries.
    const std::size_t first = res.bytes.size();
    res.U32(static_cast<std::uint32_t>(dialog->size()))
        .U32(32)
        .U16(0xFFFF)
        .U16(5)
        .U16(0xFFFF)
        .U16(104);
    // The 16 fixed bytes: data version, memory flags, language, version and characteristics.
    res.U32(0).U16(0x1030).U16(0x0409).U32(0).U32(0);
    res.bytes.insert(res.bytes.end(), dialog->begin(), dialog->end());
    // ParseRes aligns to 4 after the data, so the next entry has to start on a padded offset.
    while (res.bytes.size() % 4 != 0)
        res.U8(0);
    const std::size_t second = res.bytes.size();
    // Header size 40 is 8, plus 12 for NAMED and its terminator, plus 4 for the id, plus 16 fixed
    // bytes. ParseRes reads the first name, NAMED, as the type and id 10 as the name, as the
    // checks below expect.
    res.U32(3).U32(40).Text(u"NAMED").U16(0xFFFF).U16(10);  // name then type swapped on purpose
    while (res.bytes.size() % 4 != 0)
        res.U8(0);
    // Three data bytes and one pad byte; the last cut, which drops only the pad, is also expected
    // to fail.
    res.U32(0).U16(0).U16(0).U32(0).U32(0).U8(1).U8(2).U8(3).U8(0);

    auto whole = platform::resources::ParseRes(res.bytes);
    ASSERT_TRUE(whole.has_value());
    ASSERT_EQ(whole->size(), 2u);
    EXPECT_EQ((*whole)[0].type.id, 5);
    EXPECT_EQ((*whole)[0].name.id, 104);
    EXPECT_EQ((*whole)[0].language, 0x0409);
    EXPECT_EQ((*whole)[1].type.text, u"NAMED");
    EXPECT_EQ((*whole)[1].data.size(), 3u);

    // Each prefix shorter than the whole: the empty one parses to no entries, cuts at first and
    // second parse, and every other cut must be refused.
    for (std::size_t n = 0; n < res.bytes.size(); ++n) {
        const Bytes cut(res.bytes.begin(), res.bytes.begin() + static_cast<long>(n));
        auto parsed = platform::resources::ParseRes(cut);
        if (n == 0 || n == first || n == second) {
            EXPECT_TRUE(parsed.has_value()) << n;
        } else {
            EXPECT_FALSE(parsed.has_value()) << n;
        }
    }
}

TEST(ResParser, CraftedHeadersAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // A well-formed 32-byte header with id names, so each case differs only where it means to.
    auto header = [](std::uint32_t data_size, std::uint32_t header_size) {
        Builder b;
        b.U32(data_size).U32(header_size).U16(0xFFFF).U16(2).U16(0xFFFF).U16(1);
        b.U32(0).U16(0).U16(0).U32(0).U32(0);
        return b;
    };
    // A header size of 8 is below the 32 minimum, and 34 is not a multiple of 4. With 36, the
    // names end 16 bytes in and 20 bytes remain, not the 16 fixed bytes ParseRes requires.
    const Case cases[] = {
        {"data past the end", header(100, 32).bytes},
        {"data size near 4 GiB", header(0xFFFFFFF0u, 32).bytes},
        {"header size past the end", header(0, 0x7FFFFFF0u).bytes},
        {"header size too small", header(0, 8).bytes},
        {"header size not aligned", header(0, 34).bytes},
        {"unterminated name", Builder{}
                                  .U32(0)
                                  .U32(32)
                                  .U16(0xFFFF)
                                  .U16(2)
                                  .U16('A')
                                  .U16('B')
                                  .U16('C')
                                  .U16('D')
                                  .U32(0)
                                  .U32(0)
                                  .U32(0)
                                  .U32(0)
                                  .bytes},
        {"header size disagrees with names", header(0, 36).U32(0).bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto parsed = platform::resources::ParseRes(c.bytes);
        // Each case must fail with ERROR_BAD_FORMAT in particular, not just fail.
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), static_cast<DWORD>(ERROR_BAD_FORMAT));
    }
}

TEST(DibParser, EveryTruncationOfARealBitmapOrIconIsRefused) {
    struct Source {
        LPCWSTR type;
        WORD id;
        bool icon;
    };
    // The icon images are taken from the group's directory, so every size listed under IDI_APP is
    // covered.
    auto group = Find(nullptr, RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_APP));
    ASSERT_TRUE(group);
    auto entries = platform::resources::ParseIconGroup(*group);
    ASSERT_TRUE(entries);
    std::vector<Source> sources{{RT_BITMAP, IDB_TINY, false}, {RT_BITMAP, IDB_PALETTED, false}};
    for (const auto& e : *entries)
        sources.push_back({RT_ICON, e.id, true});
    for (const auto& s : sources) {
        SCOPED_TRACE(s.id);
        auto data = Find(nullptr, s.type, MAKEINTRESOURCEW(s.id));
        ASSERT_TRUE(data);
        // The full data must decode first, so each failure below comes from the cut alone.
        ASSERT_TRUE(platform::resources::ParseDib(*data, s.icon).has_value());
        const Bytes bytes = Copy(*data);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
            EXPECT_FALSE(platform::resources::ParseDib(cut, s.icon).has_value()) << n;
        }
    }
}

TEST(DibParser, HeaderTable) {
    struct Case {
        const char* what;
        Bytes header;
        // Zero bytes appended after the header, enough that only the header decides the outcome.
        std::size_t pixel_bytes;
        bool icon;
        DWORD error;  // 0: decodes
    };
    // Appends the three 32-bit colour masks that follow the header when compression is 3.
    auto with_masks = [](Bytes h, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        Builder m{std::move(h)};
        return m.U32(r).U32(g).U32(b).bytes;
    };
    // Pixel sizes: a 24-bit 1 x 1 image is 3 bytes padded to 4, and two 16-bit pixels make 4.
    const Case cases[] = {
        {"24 bits, 1 x 1", InfoHeader(1, 1, 24, 0), 4, false, 0},
        {"16 bits 5-5-5", InfoHeader(2, 1, 16, 0), 4, false, 0},
        {"16 bits 5-6-5 bitfields", with_masks(InfoHeader(2, 1, 16, 3), 0xF800, 0x07E0, 0x1F), 4,
         false, 0},
        {"bitfields with a zero mask", with_masks(InfoHeader(2, 1, 16, 3), 0, 0x07E0, 0x1F), 4,
         false, ERROR_BAD_FORMAT},
        {"run-length compressed", InfoHeader(2, 2, 8, 1), 64 + 1024, false, ERROR_NOT_SUPPORTED},
        {"JPEG inside", InfoHeader(2, 2, 24, 4), 64, false, ERROR_NOT_SUPPORTED},
        {"zero width", InfoHeader(0, 1, 24, 0), 4, false, ERROR_BAD_FORMAT},
        {"huge width", InfoHeader(0x7FFFFFFF, 1, 1, 0), 4096, false, ERROR_BAD_FORMAT},
        {"most negative height", InfoHeader(1, INT32_MIN, 24, 0), 4, false, ERROR_BAD_FORMAT},
        {"2 bits per pixel", InfoHeader(1, 1, 2, 0), 64, false, ERROR_BAD_FORMAT},
        {"more colours than the depth has", InfoHeader(1, 1, 1, 0, 3), 64, false, ERROR_BAD_FORMAT},
        {"odd icon height", InfoHeader(1, 3, 24, 0), 64, true, ERROR_BAD_FORMAT},
        {"top-down icon", InfoHeader(1, -2, 24, 0), 64, true, ERROR_BAD_FORMAT},
        {"header size beyond the data",
         [] {
             Bytes h = InfoHeader(1, 1, 24, 0);
             // Only the low byte of the header size changes, to 255, which is past the 40 header
             // bytes and their 4 pixel bytes.
             h[0] = std::byte{0xFF};
             return h;
         }(),
         4, false, ERROR_BAD_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes data = c.header;
        data.resize(data.size() + c.pixel_bytes, std::byte{0});
        auto image = platform::resources::ParseDib(data, c.icon);
        if (c.error == 0) {
            EXPECT_TRUE(image.has_value());
        } else {
            ASSERT_FALSE(image.has_value());
            EXPECT_EQ(image.error(), c.error);
        }
    }
}

TEST(DibParser, SixteenBitPixelsExpandToEightBitChannels) {
    Builder b{InfoHeader(2, 1, 16, 0)};
    // 0x7C00 sets all five red bits and 0x001F all five blue bits, so each expands to a full 0xFF
    // channel with opaque alpha.
    b.U16(0x7C00).U16(0x001F);  // 5-5-5 red, blue
    auto image = platform::resources::ParseDib(b.bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF0000FF}));
}

TEST(MenuParser, DamagedTemplatesAreRefused) {
    auto real = Find(nullptr, RT_MENU, MAKEINTRESOURCEW(IDM_SOFTKEYS));
    ASSERT_TRUE(real);
    const Bytes bytes = Copy(*real);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_FALSE(platform::resources::ParseMenuTemplate(cut).has_value()) << n;
    }
    struct Case {
        const char* what;
        Bytes bytes;
        DWORD error;
    };
    // Twenty nested popups, each the last item of its level. ParseLevel refuses once the ninth
    // popup's items would be read at depth 9, before the bytes run out.
    Builder deep;
    deep.U16(0).U16(0);
    for (int i = 0; i < 20; ++i)
        deep.U16(MF_POPUP | MF_END).Text(u"p");
    // MENUEX is version 1. An offset of 100 cannot be skipped within 4 bytes. An item without
    // MF_END sends the parser past the end looking for the next item.
    const Case cases[] = {
        {"MENUEX", Builder{}.U16(1).U16(4).U32(0).bytes, ERROR_NOT_SUPPORTED},
        {"offset past the end", Builder{}.U16(0).U16(100).bytes, ERROR_BAD_FORMAT},
        {"no last item", Builder{}.U16(0).U16(0).U16(0).U16(5).Text(u"a").bytes, ERROR_BAD_FORMAT},
        {"nested too deep", deep.bytes, ERROR_BAD_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto menu = platform::resources::ParseMenuTemplate(c.bytes);
        ASSERT_FALSE(menu.has_value());
        EXPECT_EQ(menu.error(), c.error);
    }
}

TEST(IconGroupParser, DamagedDirectoriesAreRefused) {
    auto real = Find(nullptr, RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_APP));
    ASSERT_TRUE(real);
    auto entries = platform::resources::ParseIconGroup(*real);
    ASSERT_TRUE(entries);
    // IDI_APP's directory lists a 16-wide entry before a 32-wide one.
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].width, 16);
    EXPECT_EQ((*entries)[1].width, 32);
    const Bytes bytes = Copy(*real);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_FALSE(platform::resources::ParseIconGroup(cut).has_value()) << n;
    }
    // Six-byte directories whose entries never follow are refused.
    EXPECT_FALSE(platform::resources::ParseIconGroup(Builder{}.U16(0).U16(2).U16(0).bytes));
    EXPECT_FALSE(platform::resources::ParseIconGroup(Builder{}.U16(0).U16(1).U16(0).bytes));
}

}  // namespace

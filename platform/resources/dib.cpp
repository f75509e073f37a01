// Device-independent bitmaps as RT_BITMAP and RT_ICON resources hold them: a BITMAPINFOHEADER
// (or one of its longer versions, or the old BITMAPCOREHEADER), the colour table, the pixel rows
// bottom-up unless the height is negative. Icons add a 1-bit AND mask after the colour rows.
#include <cstdlib>

#include "byte_reader.h"
#include "platform/host/resources.h"

namespace platform::resources {
namespace {

// Compression codes: only uncompressed and channel-mask layouts are decoded; any other code gives
// ERROR_NOT_SUPPORTED.
constexpr DWORD kBiRgb = 0;
constexpr DWORD kBiBitfields = 3;
// Big enough for any screen the handheld has, small enough that a damaged header cannot ask for
// an absurd allocation.
constexpr std::int64_t kMaxSide = 4096;

// Every damaged or out-of-range input ends in ERROR_BAD_FORMAT.
std::unexpected<DWORD> Bad() {
    return std::unexpected(static_cast<DWORD>(ERROR_BAD_FORMAT));
}

// One channel of a mask layout: shift is the position of the mask's lowest set bit, and max is the
// field's top value after shifting. For example, 0x03E0 gives shift 5 and max 31.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    static Channel From(std::uint32_t mask) {
        Channel c{mask, 0, 0};
        if (mask != 0) {
            while (((mask >> c.shift) & 1u) == 0)
                ++c.shift;
            c.max = mask >> c.shift;
        }
        return c;
    }
    // Scales the field to 0..255 with rounding: a 5-bit value of 16 gives (16*255+15)/31 = 4095/31
    // = 132. A zero mask yields 0, so a missing alpha channel reads as 0.
    std::uint32_t Extract(std::uint32_t v) const {
        if (max == 0)
            return 0;
        return static_cast<std::uint32_t>(
            (static_cast<std::uint64_t>((v & mask) >> shift) * 255u + max / 2) / max);
    }
};

// Packs into 0xAARRGGBB; each part must already be within 0..255.
std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

// Reads the header, seeks to the masks and colour table, and takes the pixel rows (plus an icon's
// mask) as spans checked against the data. It then decodes into rows ordered top first, failing on
// any palette index without an entry.
std::expected<Image, DWORD> ParseDib(std::span<const std::byte> data, bool icon) {
    ByteReader in(data);
    auto header_size = in.U32();
    if (!header_size)
        return Bad();
    std::int64_t width = 0, height = 0;
    std::uint32_t bit_count = 0, compression = kBiRgb, colors_used = 0;
    bool core = false;
    // The 12-byte header has unsigned 16-bit sides, so it cannot be top-down, and its colour table
    // entries are 3 bytes.
    if (*header_size == 12) {
        core = true;
        auto w = in.U16(), h = in.U16(), planes = in.U16(), bits = in.U16();
        if (!w || !h || !planes || !bits || *planes != 1)
            return Bad();
        width = *w;
        height = *h;
        bit_count = *bits;
    } else if (*header_size >= 40 && *header_size <= data.size()) {
        auto w = in.I32(), h = in.I32();
        auto planes = in.U16(), bits = in.U16();
        auto comp = in.U32();
        const bool skipped = in.Skip(12);  // image size, resolution
        auto used = in.U32();
        if (!w || !h || !planes || !bits || !comp || !skipped || !used || *planes != 1)
            return Bad();
        width = *w;
        height = *h;
        bit_count = *bits;
        compression = *comp;
        colors_used = *used;
    } else {
        return Bad();
    }

    // A negative height marks top-down rows, which icons and 12-byte headers may not use.
    bool top_down = false;
    if (height < 0) {
        if (icon || core)
            return Bad();
        top_down = true;
        height = -height;
    }
    // An icon's header height counts colour rows and mask rows together, so a header height of 64
    // means 32 visible rows.
    if (icon) {
        if (height % 2 != 0)
            return Bad();
        height /= 2;
    }
    // Both sides must be 1..4096 after halving, which also bounds the stride*height byte count
    // taken below.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return Bad();

    const bool paletted = bit_count == 1 || bit_count == 4 || bit_count == 8;
    if (!paletted && bit_count != 16 && bit_count != 24 && bit_count != 32)
        return Bad();
    // Mask layouts are accepted only for 16 and 32 bits per pixel.
    if (compression != kBiRgb &&
        !(compression == kBiBitfields && (bit_count == 16 || bit_count == 32))) {
        return std::unexpected(static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    }

    // Channel masks: in the header from version 4 on, else right after a 40-byte header.
    Channel red, green, blue, alpha;
    // The red, green and blue masks sit at 40..51 for every header version; an alpha mask at 52 is
    // read only when the header reaches 56 bytes.
    if (compression == kBiBitfields) {
        if (!in.Seek(40))
            return Bad();
        auto r = in.U32(), g = in.U32(), b = in.U32();
        if (!r || !g || !b || *r == 0 || *g == 0 || *b == 0)
            return Bad();
        red = Channel::From(*r);
        green = Channel::From(*g);
        blue = Channel::From(*b);
        if (*header_size >= 56) {
            auto a = in.U32();
            if (!a)
                return Bad();
            alpha = Channel::From(*a);
        }
    } else if (bit_count == 16) {
        // Uncompressed 16-bit pixels hold 5 bits per channel: red in bits 10-14, green in 5-9,
        // blue in 0-4, with no alpha.
        red = Channel::From(0x7C00);
        green = Channel::From(0x03E0);
        blue = Channel::From(0x001F);
    }
    // After a bare 40-byte header the three masks take 12 bytes, so the table starts at 52;
    // otherwise it follows the header directly.
    const std::size_t table_at =
        compression == kBiBitfields && *header_size == 40 ? 52 : std::size_t{*header_size};
    if (!in.Seek(table_at))
        return Bad();

    // The colour table.
    std::vector<std::uint32_t> palette;
    const std::uint32_t max_colors = paletted ? (1u << bit_count) : 0;
    // Zero colours used means the full table for paletted images (2, 16 or 256 entries) and no
    // table for true colour.
    std::uint32_t table_size = colors_used != 0 ? colors_used : max_colors;
    if (paletted && table_size > max_colors)
        return Bad();
    if (table_size > 256)  // the optional table of a true-colour bitmap, ignored
        return Bad();
    for (std::uint32_t i = 0; i < table_size; ++i) {
        auto b = in.U8(), g = in.U8(), r = in.U8();
        if (!b || !g || !r)
            return Bad();
        // Core entries are 3 bytes; the others carry a fourth, reserved byte, which is skipped.
        if (!core && !in.Skip(1))
            return Bad();
        palette.push_back(Argb(0xFF, *r, *g, *b));
    }

    // Rows are padded to whole 32-bit words: a width of 10 at 4 bits is 40 bits, (40+31)/32 = 2
    // words, 8 bytes.
    const std::int64_t stride = ((width * bit_count + 31) / 32) * 4;
    auto bits = in.Bytes(static_cast<std::size_t>(stride * height));
    if (!bits)
        return Bad();
    std::optional<std::span<const std::byte>> mask;
    // The mask has one bit per pixel with the same padding, so a width of 10 gives 4 bytes per
    // row.
    const std::int64_t mask_stride = ((width + 31) / 32) * 4;
    if (icon) {
        mask = in.Bytes(static_cast<std::size_t>(mask_stride * height));
        if (!mask)
            return Bad();
    }

    Image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.bits_per_pixel = static_cast<int>(bit_count);
    image.pixels.resize(static_cast<std::size_t>(width * height));
    bool any_alpha = false;
    for (std::int64_t y = 0; y < height; ++y) {
        const auto row =
            bits->subspan(static_cast<std::size_t>(y * stride), static_cast<std::size_t>(stride));
        // Unless top_down, stored row 0 is the bottom row and lands in the last output row.
        const std::int64_t out_y = top_down ? y : height - 1 - y;
        std::uint32_t* out = &image.pixels[static_cast<std::size_t>(out_y * width)];
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            if (paletted) {
                const std::int64_t bit = x * bit_count;
                const auto byte =
                    static_cast<std::uint32_t>(row[static_cast<std::size_t>(bit / 8)]);
                // Pixels pack from the high bit: at 4 bits, x=1 starts at bit 4 and shifts by
                // 8-4-4 = 0, taking the low nibble.
                const std::uint32_t index =
                    (byte >> (8 - bit_count - bit % 8)) & ((1u << bit_count) - 1);
                // With colours used below the maximum, some indexes have no table entry, and the
                // image is rejected.
                if (index >= palette.size())
                    return Bad();
                pixel = palette[index];
            } else {
                const auto at = static_cast<std::size_t>(x * bit_count / 8);
                std::uint32_t v = 0;
                // Gathers 2, 3 or 4 bytes, little-endian.
                for (std::uint32_t i = 0; i < bit_count / 8; ++i)
                    v |= static_cast<std::uint32_t>(row[at + i]) << (8 * i);
                // 24-bit and uncompressed 32-bit pixels are already 0x00RRGGBB; 32-bit ones add
                // alpha in the top byte.
                if (bit_count == 24 || (bit_count == 32 && compression == kBiRgb)) {
                    const std::uint32_t a = bit_count == 32 ? v >> 24 : 0;
                    any_alpha = any_alpha || a != 0;
                    pixel = (a << 24) | (v & 0xFFFFFF);
                } else {
                    const std::uint32_t a = alpha.max ? alpha.Extract(v) : 0;
                    any_alpha = any_alpha || a != 0;
                    pixel = Argb(a, red.Extract(v), green.Extract(v), blue.Extract(v));
                }
            }
            out[x] = pixel;
        }
    }
    // Alpha only counts where a 32-bit image actually carries it; everything else is opaque
    // unless an icon's mask says otherwise.
    const bool keep_alpha = bit_count == 32 && any_alpha;
    // Mask rows are read in stored order y while pixels are addressed by out_y, the same flip as
    // the first pass.
    for (std::int64_t y = 0; y < height; ++y) {
        const std::int64_t out_y = top_down ? y : height - 1 - y;
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint32_t& p = image.pixels[static_cast<std::size_t>(out_y * width + x)];
            if (!keep_alpha)
                p |= 0xFF000000u;
            if (mask && !keep_alpha) {
                const auto byte = static_cast<std::uint32_t>(
                    (*mask)[static_cast<std::size_t>(y * mask_stride + x / 8)]);
                // A set mask bit, leftmost pixel in the high bit, clears alpha and so makes that
                // pixel transparent.
                if ((byte >> (7 - x % 8)) & 1u)
                    p &= 0x00FFFFFFu;
            }
        }
    }
    return image;
}

}  // namespace platform::resources

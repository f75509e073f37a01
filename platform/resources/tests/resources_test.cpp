// Resources of a real windres-built script (test.rc), looked up through the program's instance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/host/gdi_object.h"
#include "platform/module.h"
#include "platform/host/resources.h"
#include "resource.h"

namespace {

// Set before each call, so a success that leaves the last error alone can be told apart from one
// that writes it.
constexpr DWORD kSentinelError = 0xDEADBEEF;
const HINSTANCE kProgram = nullptr;  // null stands for the program, as GetModuleHandleW(nullptr)

struct FindCase {
    const char* what;
    LPCWSTR type;
    LPCWSTR name;
    DWORD error;  // 0: found
};

// Each found resource must also load, lock and report a nonzero size, and each miss gives null
// with exactly its error. "named" finds NAMED because text names match ignoring case. Id 166
// exists only as a menu, so under RT_DIALOG the name is missing, while RT_VERSION has no entries
// and fails on the type.
TEST(FindResource, FindsByTypeAndNameOrFailsWithTheRightError) {
    // "#65640" is over 65535 and "#10x4" has a non-digit, so neither matches an id.
    const FindCase cases[] = {
        {"dialog", RT_DIALOG, MAKEINTRESOURCEW(IDD_NOTICE), 0},
        {"menu", RT_MENU, MAKEINTRESOURCEW(IDM_SOFTKEYS), 0},
        {"bitmap", RT_BITMAP, MAKEINTRESOURCEW(IDB_TINY), 0},
        {"icon group", RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_APP), 0},
        {"id as #text", RT_DIALOG, u"#104", 0},
        {"named, any case", RT_RCDATA, u"named", 0},
        {"missing id", RT_DIALOG, MAKEINTRESOURCEW(999), ERROR_RESOURCE_NAME_NOT_FOUND},
        {"id of another type", RT_DIALOG, MAKEINTRESOURCEW(IDM_SOFTKEYS),
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"missing type", RT_VERSION, MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"bad #text", RT_DIALOG, u"#10x4", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"# only", RT_DIALOG, u"#", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"#id too big", RT_DIALOG, u"#65640", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(kSentinelError);
        HRSRC found = FindResourceW(kProgram, c.name, c.type);
        if (c.error == 0) {
            ASSERT_NE(found, nullptr);
            // A success leaves the last error untouched.
            EXPECT_EQ(GetLastError(), kSentinelError);
            HGLOBAL loaded = LoadResource(kProgram, found);
            ASSERT_NE(loaded, nullptr);
            EXPECT_NE(LockResource(loaded), nullptr);
            EXPECT_GT(SizeofResource(kProgram, found), 0u);
        } else {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

TEST(FindResource, TheProgramInstanceIsTheNullInstanceAndForeignImagesHaveNone) {
    HINSTANCE program = GetModuleHandleW(nullptr);
    ASSERT_NE(program, nullptr);
    // The program's module handle and null name the same image, so the same entry address comes
    // back.
    EXPECT_EQ(FindResourceW(program, MAKEINTRESOURCEW(IDD_NOTICE), RT_DIALOG),
              FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_NOTICE), RT_DIALOG));
    // An address that is no image of ours.
    int local = 0;
    // A stack address lies in no loaded image.
    auto* bogus = reinterpret_cast<HINSTANCE>(&local);
    SetLastError(kSentinelError);
    EXPECT_EQ(FindResourceW(bogus, MAKEINTRESOURCEW(IDD_NOTICE), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    // An HRSRC that is not a resource is refused rather than followed.
    SetLastError(kSentinelError);
    // LoadResource checks the HRSRC against the loaded images instead of reading through it.
    EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(&local)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // SizeofResource fails the same way and returns 0.
    EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(&local)), 0u);
}

TEST(FindResource, NamedRcdataHoldsItsBytes) {
    auto data = platform::resources::Find(nullptr, RT_RCDATA, u"NAMED");
    ASSERT_TRUE(data.has_value());
    // windres stores numbers in RCDATA as 16-bit words.
    const std::vector<std::byte> expected{std::byte{1}, std::byte{0}, std::byte{2},
                                          std::byte{0}, std::byte{3}, std::byte{0}};
    // So 1, 2 and 3 become six bytes, each value low byte first.
    EXPECT_EQ(std::vector<std::byte>(data->begin(), data->end()), expected);
}

// The dialog template as the window system reads it: the header fields the test .rc sets.
TEST(FindResource, DialogTemplateIsTheBinaryTemplate) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_NOTICE), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* bytes =
        static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
    // Little-endian reads of the template bytes.
    auto u16 = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return static_cast<DWORD>(u16(at) | (u16(at + 2) << 16)); };
    // Fixed template fields: style at 0, extended style at 4, item count at 8, x and y at 10 and
    // 12, cx and cy at 14 and 16. The menu, class and title follow from 18.
    EXPECT_EQ(u32(0), 0x80000000u | 0x10000000u | 0x00C00000u | 0x40u);  // style
    EXPECT_EQ(u16(8), 2);                                                // items
    EXPECT_EQ(u16(14), 160);                                             // cx
    EXPECT_EQ(u16(16), 133);                                             // cy
    EXPECT_EQ(u16(18), 0);                                               // no menu
    EXPECT_EQ(u16(20), 0);                                               // default class
    std::u16string title;
    // The title runs as UTF-16 units up to a zero unit.
    for (std::size_t at = 22; u16(at) != 0; at += 2)
        title.push_back(static_cast<char16_t>(u16(at)));
    EXPECT_EQ(title, u"Tarvel Lock");
}

TEST(LoadMenu, MenuTemplateWithPopupAndSeparator) {
    using platform::resources::MenuItem;
    HMENU menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDM_SOFTKEYS));
    ASSERT_NE(menu, nullptr);
    const auto* tree = platform::MenuFromHandle(menu);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->items.size(), 2u);
    EXPECT_EQ(tree->items[0].text, u"Start Here");
    EXPECT_EQ(tree->items[0].id, static_cast<UINT>(IDM_START));
    // Flags come back without MF_END, so a last item shows only its own flags.
    EXPECT_EQ(tree->items[0].flags, MF_STRING);
    const MenuItem& popup = tree->items[1];
    EXPECT_EQ(popup.text, u"Menu");
    EXPECT_EQ(popup.flags, MF_POPUP);
    struct Expected {
        const char16_t* text;
        UINT id;
        UINT flags;
    };
    // The separator comes from an item whose flags, id and text are all empty, which the parser
    // marks MF_SEPARATOR.
    const Expected items[] = {{u"Options...", IDM_OPTIONS, MF_CHECKED},
                              {u"", 0, MF_SEPARATOR},
                              {u"About", IDM_ABOUT, MF_GRAYED},
                              {u"Exit", IDM_EXIT, MF_STRING}};
    ASSERT_EQ(popup.items.size(), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(popup.items[i].text, items[i].text);
        EXPECT_EQ(popup.items[i].id, items[i].id);
        EXPECT_EQ(popup.items[i].flags, items[i].flags);
    }
    // A second DestroyMenu finds no entry and fails.
    EXPECT_TRUE(DestroyMenu(menu));
    SetLastError(kSentinelError);
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_EQ(platform::MenuFromHandle(menu), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(LoadBitmap, DecodesBottomUpTrueColourAndTopDownPalettedBitmaps) {
    HBITMAP tiny = LoadBitmapW(nullptr, MAKEINTRESOURCEW(IDB_TINY));
    ASSERT_NE(tiny, nullptr);
    const auto* image = platform::BitmapFromHandle(tiny);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    // Pixels are listed top row first, as opaque 0xAARRGGBB values.
    EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                                         0xFFFFFFFF, 0xFF000000, 0xFF102030}));

    HBITMAP paletted = LoadBitmapW(nullptr, MAKEINTRESOURCEW(IDB_PALETTED));
    ASSERT_NE(paletted, nullptr);
    image = platform::BitmapFromHandle(paletted);
    ASSERT_NE(image, nullptr);
    const std::uint32_t k = 0xFF000000, r = 0xFFFF0000, b = 0xFF0000FF;
    EXPECT_EQ(image->pixels,
              (std::vector<std::uint32_t>{k, r, b, r, k, r, r, r, r, r, b, b, k, k, b}));

    // LoadImageW scales to the size asked for.
    HANDLE scaled = LoadImageW(nullptr, MAKEINTRESOURCEW(IDB_TINY), IMAGE_BITMAP, 6, 4, 0);
    ASSERT_NE(scaled, nullptr);
    image = platform::BitmapFromHandle(static_cast<HBITMAP>(scaled));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 6);
    // Pixel (5, 3) of the 6 x 4 result is index 23 and maps back to source (2, 1), the last pixel
    // of the 3 x 2 bitmap.
    EXPECT_EQ(image->pixels[6 * 3 + 5], 0xFF102030u);

    EXPECT_TRUE(DeleteObject(tiny));
    EXPECT_TRUE(DeleteObject(paletted));
    EXPECT_TRUE(DeleteObject(scaled));
    SetLastError(kSentinelError);
    // A handle deleted once is no longer in the table, so a second delete fails.
    EXPECT_FALSE(DeleteObject(tiny));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(platform::BitmapFromHandle(tiny), nullptr);

    SetLastError(kSentinelError);
    // IDI_APP exists, but not as RT_BITMAP, so the name is what is reported missing.
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(IDI_APP)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(LoadIcon, PicksTheGroupEntryClosestToTheSizeAsked) {
    // With no size asked for, the 32 x 32 entry is chosen and kept at that size.
    HICON standard = LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_APP));
    ASSERT_NE(standard, nullptr);
    const auto* image = platform::IconFromHandle(standard);
    ASSERT_NE(image, nullptr);
    // The 32 x 32 entry has its own alpha: left half half-transparent.
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->bits_per_pixel, 32);
    // Alpha is 0x80 on the left and 0xFF on the right, with the same colour.
    EXPECT_EQ(image->pixels[0], 0x80C08040u);
    EXPECT_EQ(image->pixels[31], 0xFFC08040u);

    // Asking for 16 x 16 picks the 4-bit entry, which needs no scaling.
    HANDLE small = LoadImageW(nullptr, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, 16, 16, 0);
    ASSERT_NE(small, nullptr);
    image = platform::IconFromHandle(static_cast<HICON>(small));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->bits_per_pixel, 4);
    // The AND mask hides the left half; the right half is the palette's red.
    EXPECT_EQ(image->pixels[0], 0x00FF0000u);
    EXPECT_EQ(image->pixels[15], 0xFFFF0000u);

    // Icons are destroyed with DestroyIcon, not DeleteObject.
    SetLastError(kSentinelError);
    // DeleteObject refuses an icon and leaves it alive for DestroyIcon.
    EXPECT_FALSE(DeleteObject(standard));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(DestroyIcon(standard));
    EXPECT_TRUE(DestroyIcon(static_cast<HICON>(small)));
    // The icon is already gone, so a second DestroyIcon fails.
    EXPECT_FALSE(DestroyIcon(standard));
}

TEST(GdiObjectCount, CountsWhatIsLoadedUntilItIsFreed) {
    // Fetched before the first count, so creating it cannot shift start.
    const HGDIOBJ stock = GetStockObject(WHITE_BRUSH);  // made once, before the first count
    const std::size_t start = platform::GdiObjectCount();
    HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(IDB_TINY));
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_APP));
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(platform::GdiObjectCount(), start + 2);

    // Deleting the stock object reports success, but the count does not move.
    EXPECT_TRUE(DeleteObject(stock));  // stock objects stay
    // The failed call on the icon must not remove it from the table.
    EXPECT_FALSE(DeleteObject(icon));  // the wrong call frees nothing
    EXPECT_EQ(platform::GdiObjectCount(), start + 2);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(platform::GdiObjectCount(), start);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(platform::GdiObjectCount(), start);
}

// The rows cover a full copy, truncation at max 6 and at max 1, id 18 in the next slot of the same
// block, id 19 with no string, and id 400 far from the others.
TEST(LoadString, CopiesTruncatesAndReportsMissingStrings) {
    struct Case {
        UINT id;
        int max;
        int result;
        const char16_t* text;
        DWORD error;
    };
    const Case cases[] = {
        {IDS_GREETING, 64, 15, u"Hello, handheld", 0},
        {IDS_GREETING, 6, 5, u"Hello", 0},
        {IDS_GREETING, 1, 0, u"", 0},
        {18, 64, 6, u"second", 0},
        {19, 64, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
        {400, 64, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        WCHAR buffer[64];
        // Filled with # so any write past the terminator shows up.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        SetLastError(kSentinelError);
        EXPECT_EQ(LoadStringW(nullptr, c.id, buffer, c.max), c.result);
        EXPECT_EQ(std::u16string(buffer), c.text);
        // The unit at index max must still be #, so nothing was written past the size given; with
        // max 64 the check compares the last unit with itself.
        EXPECT_EQ(buffer[c.max < 64 ? c.max : 63], c.max < 64 ? u'#' : buffer[63]);
        // A success, including the zero-length result for max 1, leaves the last error untouched.
        EXPECT_EQ(GetLastError(), c.error == 0 ? kSentinelError : c.error);
    }
}

}  // namespace

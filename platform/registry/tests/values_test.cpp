// Conformance of the value calls: query buffer rules, byte-exact storage, names, deletion and
// enumeration.
#include <cstring>

#include "registry_fixture.h"

namespace registry_test {
namespace {

using ValuesTest = RegistryTest;

// Each case makes one RegQueryValueExW call against the 10-byte REG_SZ value. It checks the return
// code, the size and type left afterwards, and that the 512-byte filled buffer holds the value's
// bytes and nothing past them.
TEST_F(ValuesTest, QueryFollowsTheBufferRules) {
    HKEY key = Create(u"SOFTWARE\\Pelmora\\Tarvel\\General");
    // TextBytes pads "no" (4 bytes) with zeros to 10 bytes, so the expected size of 10 shows that
    // the query reports the stored byte count, not the text length.
    const std::vector<BYTE> stored = TextBytes(u"no", 10);  // "no", terminator, zero filler
    Set(key, u"LockState", REG_SZ, stored);

    // Chooses which of the data and size pointers are passed, or that a non-null reserved pointer
    // is passed; the type pointer is passed in every shape.
    enum Pointers { kAll, kNullData, kNullSize, kOnlyType, kReserved };
    struct Case {
        const char* what;
        LPCWSTR name;
        Pointers pointers;
        DWORD capacity;
        LONG rc;
        DWORD size_after;
        DWORD type_after;
        bool copied;
    };
    // A 9-byte buffer fails with ERROR_MORE_DATA yet reports the 10 bytes needed and copies
    // nothing. Null data with capacity 3 succeeds and also reports 10. Calls that fail outright
    // leave size and type as they were set before the call.
    const Case cases[] = {
        {"large buffer", u"LockState", kAll, 500, ERROR_SUCCESS, 10, REG_SZ, true},
        {"exact buffer", u"LockState", kAll, 10, ERROR_SUCCESS, 10, REG_SZ, true},
        {"other case", u"LOCKSTATE", kAll, 10, ERROR_SUCCESS, 10, REG_SZ, true},
        {"one byte short", u"LockState", kAll, 9, ERROR_MORE_DATA, 10, REG_SZ, false},
        {"empty buffer", u"LockState", kAll, 0, ERROR_MORE_DATA, 10, REG_SZ, false},
        {"null data asks the size", u"LockState", kNullData, 3, ERROR_SUCCESS, 10, REG_SZ, false},
        {"only the type", u"LockState", kOnlyType, 0, ERROR_SUCCESS, kSentinelSize, REG_SZ, false},
        {"data without size", u"LockState", kNullSize, 0, ERROR_INVALID_PARAMETER, kSentinelSize,
         kSentinelType, false},
        {"reserved", u"LockState", kReserved, 500, ERROR_INVALID_PARAMETER, 500, kSentinelType,
         false},
        {"missing value", u"LockStat", kAll, 500, ERROR_FILE_NOT_FOUND, 500, kSentinelType, false},
        {"missing default", nullptr, kAll, 500, ERROR_FILE_NOT_FOUND, 500, kSentinelType, false},
        {"missing empty name", u"", kNullData, 500, ERROR_FILE_NOT_FOUND, 500, kSentinelType,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> buffer(512, kFill);
        // With no size pointer passed, the local size starts at kSentinelSize, so an expected
        // kSentinelSize afterwards shows nothing wrote it.
        DWORD size =
            c.pointers == kOnlyType || c.pointers == kNullSize ? kSentinelSize : c.capacity;
        DWORD type = kSentinelType;
        // Only its address matters: kReserved passes a non-null reserved pointer, which the cases
        // expect to be refused even though it points at zero.
        DWORD reserved = 0;
        const LONG rc = Checked([&] {
            switch (c.pointers) {
                case kAll:
                    return RegQueryValueExW(key, c.name, nullptr, &type, buffer.data(), &size);
                case kNullData:
                    return RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size);
                case kNullSize:
                    return RegQueryValueExW(key, c.name, nullptr, &type, buffer.data(), nullptr);
                case kOnlyType:
                    return RegQueryValueExW(key, c.name, nullptr, &type, nullptr, nullptr);
                case kReserved:
                    return RegQueryValueExW(key, c.name, &reserved, &type, buffer.data(), &size);
            }
            // Not reached for the five enumerators; it gives the lambda a LONG return on every
            // path.
            return LONG{-1};
        });
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(size, c.size_after);
        EXPECT_EQ(type, c.type_after);
        // Only a successful copy may touch the buffer, and then exactly stored.size() bytes; the
        // all_of check catches any byte written past that, such as an added terminator.
        const std::size_t copied = c.copied ? stored.size() : 0;
        EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + copied, buffer.begin()));
        EXPECT_TRUE(std::all_of(buffer.begin() + copied, buffer.end(), [](BYTE b) {
            return b == kFill;
        })) << "bytes past the value were written";
    }
}

// Every case overwrites the single value "Value". It reads it back as "value" through this handle
// and as "VALUE" through a new "BYTES" handle, so lookups of keys and values are checked
// case-insensitively.
TEST_F(ValuesTest, ValuesReadBackByteForByteWithTheirType) {
    HKEY key = Create(u"Bytes");
    // Source texts are longer than any count below, as a writer's fixed buffer is.
    WCHAR lock_type[35] = u"By: Lock Now";
    // lock_type holds 12 characters (24 bytes), zero-filled to 35 WCHARs. So 26 bytes ends just
    // after the terminator, 25 cuts the terminator in half and 70 takes zero filler; yes is 6
    // bytes with no terminator.
    WCHAR yes[3] = {u'y', u'e', u's'};  // no terminator
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    const auto raw = [](const void* p, std::size_t n) {
        const auto* b = static_cast<const BYTE*>(p);
        return std::vector<BYTE>(b, b + n);
    };
    // Some sizes are odd or shorter than the type implies, such as a 2-byte REG_DWORD or a 1-byte
    // REG_SZ, and are expected back unchanged: the store keeps bytes and type as given.
    const Case cases[] = {
        {"odd count", REG_SZ, raw(lock_type, 25)},
        {"count past the text: zero filler", REG_SZ, raw(lock_type, 70)},
        {"terminated text", REG_SZ, raw(lock_type, 26)},
        {"no terminator", REG_SZ, raw(yes, 6)},
        {"zero bytes", REG_SZ, {}},
        {"one byte", REG_SZ, {0x41}},
        {"long text", REG_SZ, TextBytes(u"Be a Good Samaritan and return this device", 240)},
        {"dword", REG_DWORD, {11, 0, 0, 0}},
        {"short dword", REG_DWORD, {1, 2}},
        {"binary with zeros", REG_BINARY, {0, 0xFF, 0, 0x80, 0}},
        {"odd type", 0x12345678, {1, 2, 3}},
        {"multi string", REG_MULTI_SZ, TextBytes(std::u16string_view(u"a\0b\0\0", 5), 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Checked([&] {
                      return RegSetValueExW(key, u"Value", 0, c.type, c.bytes.data(),
                                            static_cast<DWORD>(c.bytes.size()));
                  }),
                  ERROR_SUCCESS);
        const Read read = Get(key, u"value");
        EXPECT_EQ(read.rc, ERROR_SUCCESS);
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.data, c.bytes);
        // Another handle, as another reader would open it, sees the same.
        HKEY other = Open(u"BYTES", KEY_READ);
        // Opened once per case; every handle stays open until TearDown closes what opened_ holds.
        EXPECT_EQ(Get(other, u"VALUE").data, c.bytes);
    }
    // Null data with a non-zero count must be refused and leave the value alone, while null data
    // with count 0 is an accepted empty write.
    const BYTE* none = nullptr;
    EXPECT_EQ(Checked([&] { return RegSetValueExW(key, u"Value", 0, REG_SZ, none, 4); }),
              ERROR_INVALID_PARAMETER);
    // std::rbegin(cases) is the multi string case, the last successful write to "Value".
    EXPECT_EQ(Get(key, u"Value").data, std::rbegin(cases)->bytes) << "a failed write changed it";
    EXPECT_EQ(Checked([&] { return RegSetValueExW(key, u"Empty", 0, REG_BINARY, none, 0); }),
              ERROR_SUCCESS);
    EXPECT_EQ(Get(key, u"Empty").data, std::vector<BYTE>());
}

TEST_F(ValuesTest, NamesIgnoreCaseAndTheDefaultValueIsUnnamed) {
    HKEY key = Create(u"Names");
    SetText(key, u"AutoLock", u"Never");
    // Case folding makes this overwrite "AutoLock"; the cases expect "Power off" under either
    // spelling.
    SetText(key, u"Autolock", u"Power off");  // the same value, spelled as one reader does
    // A null name writes the key's default value, which the cases read back through both null and
    // the empty name.
    SetText(key, nullptr, u"sms_qz.dll");
    SetText(key, u"\u00C4", u"upper umlaut");  // folding is ASCII only
    SetText(key, u"\u00E4", u"lower umlaut");

    struct Case {
        LPCWSTR name;
        LONG rc;
        std::u16string text;
    };
    // The name with a trailing space differs, so its lookup fails, and GetText then yields an
    // empty string because Get resizes the data to 0 on failure.
    const Case cases[] = {
        {u"AutoLock", ERROR_SUCCESS, u"Power off"},  {u"AUTOLOCK", ERROR_SUCCESS, u"Power off"},
        {nullptr, ERROR_SUCCESS, u"sms_qz.dll"},     {u"", ERROR_SUCCESS, u"sms_qz.dll"},
        {u"\u00C4", ERROR_SUCCESS, u"upper umlaut"}, {u"\u00E4", ERROR_SUCCESS, u"lower umlaut"},
        {u"AutoLock ", ERROR_FILE_NOT_FOUND, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name == nullptr ? "(null)" : platform::Utf16ToUtf8(c.name));
        EXPECT_EQ(Get(key, c.name).rc, c.rc);
        EXPECT_EQ(GetText(key, c.name), c.text);
    }
    // The name keeps the spelling it was first written with.
    WCHAR name[16];
    DWORD name_size = 16;
    // Index 0 is the first value written, whose name keeps the "AutoLock" spelling after the
    // "Autolock" overwrite.
    ASSERT_EQ(RegEnumValueW(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"AutoLock");
    name_size = 16;
    // Index 1 is the default value: it was written third but comes second, because the "Autolock"
    // write replaced a value rather than adding one.
    ASSERT_EQ(RegEnumValueW(key, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(name_size, 0u);  // the default value enumerates with the empty name
}

// Deleting "GONE" removes "Gone", so the next attempt finds nothing. Null deletes the default
// value, after which the empty name, which addresses the same value, finds nothing.
TEST_F(ValuesTest, DeleteValueRemovesOneValue) {
    HKEY key = Create(u"Delete");
    SetText(key, u"Gone", u"x");
    SetText(key, u"Stays", u"y");
    SetText(key, nullptr, u"d");
    struct Case {
        LPCWSTR name;
        LONG rc;
    };
    const Case cases[] = {
        {u"GONE", ERROR_SUCCESS},    {u"Gone", ERROR_FILE_NOT_FOUND},  {nullptr, ERROR_SUCCESS},
        {u"", ERROR_FILE_NOT_FOUND}, {u"Never", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Checked([&] { return RegDeleteValueW(key, c.name); }), c.rc);
    }
    // Deleting the other values left this one as written.
    EXPECT_EQ(GetText(key, u"Stays"), u"y");
    EXPECT_EQ(Get(key, u"Gone").rc, ERROR_FILE_NOT_FOUND);
}

// Three writes make only two values because "FIRST" rewrites "First" in place. The cases probe
// index order, the end of enumeration, and each buffer limit.
TEST_F(ValuesTest, EnumValuesInWriteOrderWithBufferRules) {
    HKEY key = Create(u"EnumValues");
    Set(key, u"First", REG_DWORD, {1, 0, 0, 0});
    Set(key, u"Second", REG_BINARY, {1, 2, 3, 4, 5, 6});
    Set(key, u"FIRST", REG_DWORD, {2, 0, 0, 0});  // rewriting keeps its place

    struct Case {
        DWORD index;
        DWORD name_capacity;
        DWORD data_capacity;
        bool null_data;
        LONG rc;
        std::u16string name;  // "?" when untouched
        DWORD name_size_after;
        DWORD type_after;
        std::vector<BYTE> data;  // what the buffer starts with afterwards
        DWORD data_size_after;
    };
    const std::vector<BYTE> untouched(4, kFill);
    // Name capacities count characters with the terminator: "Second" fails with 6 and succeeds
    // with 7, leaving name_size at 6. A short data buffer reports the 6 bytes needed; a short name
    // or ERROR_NO_MORE_ITEMS leave the sizes as passed. Failures leave the buffers and the type
    // sentinel untouched.
    const Case cases[] = {
        {0, 16, 16, false, ERROR_SUCCESS, u"First", 5, REG_DWORD, {2, 0, 0, 0}, 4},
        {1, 16, 16, false, ERROR_SUCCESS, u"Second", 6, REG_BINARY, {1, 2, 3, 4, 5, 6}, 6},
        {2, 16, 16, false, ERROR_NO_MORE_ITEMS, u"?", 16, kSentinelType, untouched, 16},
        {1, 16, 5, false, ERROR_MORE_DATA, u"?", 16, kSentinelType, untouched, 6},
        {1, 6, 16, false, ERROR_MORE_DATA, u"?", 6, kSentinelType, untouched, 16},
        {1, 7, 6, false, ERROR_SUCCESS, u"Second", 6, REG_BINARY, {1, 2, 3, 4, 5, 6}, 6},
        {1, 16, 0, true, ERROR_SUCCESS, u"Second", 6, REG_BINARY, untouched, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "index " << c.index << " name " << c.name_capacity
                                          << " data " << c.data_capacity);
        WCHAR name[16];
        // Filling with '?' lets a failed call be checked through the first character alone, as the
        // comparison below does.
        std::fill(std::begin(name), std::end(name), u'?');
        BYTE data[16];
        std::memset(data, kFill, sizeof data);
        DWORD name_size = c.name_capacity, data_size = c.data_capacity, type = kSentinelType;
        EXPECT_EQ(Checked([&] {
                      return RegEnumValueW(key, c.index, name, &name_size, nullptr, &type,
                                           c.null_data ? nullptr : data, &data_size);
                  }),
                  c.rc);
        // On success the name must be terminated within 16 characters to read as a string;
        // otherwise only name[0] is compared with "?".
        EXPECT_EQ(c.rc == ERROR_SUCCESS ? std::u16string(name) : std::u16string(1, name[0]),
                  c.name);
        EXPECT_EQ(name_size, c.name_size_after);
        EXPECT_EQ(type, c.type_after);
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), data));
        EXPECT_TRUE(
            std::all_of(data + c.data.size(), std::end(data), [](BYTE b) { return b == kFill; }));
        EXPECT_EQ(data_size, c.data_size_after);
    }
}

}  // namespace
}  // namespace registry_test

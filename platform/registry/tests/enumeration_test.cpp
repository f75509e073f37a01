// Listings by index (RegEnumValueW, RegEnumKeyExW) while the key changes between calls, over long
// listings, with jumps back and past the end. A listing goes on from the item the last call on
// its handle found, so what changes before that item does not shift the rest of the listing.
#include <sqlite3.h>

#include <functional>
#include <optional>

#include "registry_fixture.h"

namespace registry_test {
namespace {

using EnumerationTest = RegistryTest;

// Numbered(u"V", 42) gives u"V42". It makes a fresh key path for each case and the value names
// that FillDirectly writes.
std::u16string Numbered(std::u16string_view prefix, int n) {
    return std::u16string(prefix) + platform::Utf8ToUtf16(std::to_string(n));
}

// One RegEnumValueW call with sentinel-filled buffers: the name, or the error. On an error the
// buffers, the sizes and the type must be left as they were.
struct Listed {
    LONG rc;
    std::u16string name;
    // The data up to the size the call wrote back. It is empty on an error and for subkey
    // listings.
    std::vector<BYTE> data;
};
Listed EnumValue(HKEY key, DWORD index) {
    // Every buffer and out-value starts filled with a sentinel, so a failing call that wrote
    // anything shows up in the checks below.
    WCHAR name[32];
    std::fill(std::begin(name), std::end(name), u'?');
    BYTE data[16];
    std::fill(std::begin(data), std::end(data), kFill);
    DWORD name_size = 32, data_size = sizeof data, type = kSentinelType;
    const LONG rc = Checked([&] {
        return RegEnumValueW(key, index, name, &name_size, nullptr, &type, data, &data_size);
    });
    if (rc != ERROR_SUCCESS) {
        EXPECT_EQ(name[0], u'?');
        EXPECT_EQ(name_size, 32u);
        EXPECT_EQ(type, kSentinelType);
        EXPECT_EQ(data_size, sizeof data);
        EXPECT_TRUE(
            std::all_of(std::begin(data), std::end(data), [](BYTE b) { return b == kFill; }));
        return {rc, {}, {}};
    }
    // On success the size written back counts the characters of the name without its terminator.
    EXPECT_EQ(name_size, std::u16string_view(name).size());
    // The data is taken only up to data_size as the call rewrote it, which is the value's real
    // size, not the buffer's 16 bytes.
    return {rc, name, {data, data + data_size}};
}

Listed EnumKey(HKEY key, DWORD index) {
    WCHAR name[32];
    std::fill(std::begin(name), std::end(name), u'?');
    DWORD name_size = 32;
    const LONG rc = Checked([&] {
        // Only the name is asked for. Class, time and the other out-pointers are null.
        return RegEnumKeyExW(key, index, name, &name_size, nullptr, nullptr, nullptr, nullptr);
    });
    if (rc != ERROR_SUCCESS) {
        EXPECT_EQ(name[0], u'?');
        EXPECT_EQ(name_size, 32u);
        return {rc, {}, {}};
    }
    EXPECT_EQ(name_size, std::u16string_view(name).size());
    return {rc, name, {}};
}

// Lists from index 0 until ERROR_NO_MORE_ITEMS, calling `between` after each item found.
std::vector<std::u16string> ListAll(const std::function<Listed(DWORD)>& list,
                                    const std::function<void(const std::u16string&)>& between) {
    std::vector<std::u16string> names;
    // Capping the calls at 100 keeps a listing that never ends from looping forever. Every listing
    // here has far fewer items.
    for (DWORD index = 0; index < 100; ++index) {
        const Listed listed = list(index);
        if (listed.rc != ERROR_SUCCESS) {
            // Any error other than the end of the listing fails the test, but it still ends the
            // loop.
            EXPECT_EQ(listed.rc, ERROR_NO_MORE_ITEMS);
            return names;
        }
        names.push_back(listed.name);
        between(listed.name);
    }
    ADD_FAILURE() << "the listing does not end";
    return names;
}

// What another writer does after the listing found `after`: add (or rewrite) or delete a name.
struct Change {
    // The listed name after which the change is made. Every change whose `after` matches is made,
    // in order.
    std::u16string after;
    std::u16string name;
    // True writes the value or creates the key; false deletes it.
    bool add;
};

// Values are listed in the order they were written, and each call goes on from the item the
// previous call found. For example, when B is listed and then deleted, index 2 still gives C, not
// D.
TEST_F(EnumerationTest, ValuesChangedDuringAListing) {
    struct Case {
        const char* what;
        std::vector<Change> changes;
        std::vector<std::u16string> listed;
    } const cases[] = {
        {"nothing changes", {}, {u"A", u"B", u"C", u"D"}},
        {"a value added comes at the end",
         {{u"B", u"New", true}},
         {u"A", u"B", u"C", u"D", u"New"}},
        {"the value just listed deleted: the next follows",
         {{u"B", u"B", false}},
         {u"A", u"B", u"C", u"D"}},
        {"an earlier value deleted: nothing skipped",
         {{u"B", u"A", false}},
         {u"A", u"B", u"C", u"D"}},
        {"a later value deleted is not listed", {{u"B", u"C", false}}, {u"A", u"B", u"D"}},
        {"a later value rewritten keeps its place", {{u"B", u"c", true}}, {u"A", u"B", u"C", u"D"}},
        {"a listed value deleted and written again comes again at the end",
         {{u"B", u"A", false}, {u"B", u"A", true}},
         {u"A", u"B", u"C", u"D", u"A"}},
        {"every value deleted: the listing ends",
         {{u"B", u"A", false}, {u"B", u"B", false}, {u"B", u"C", false}, {u"B", u"D", false}},
         {u"A", u"B"}},
        {"the last value deleted as it is listed", {{u"D", u"D", false}}, {u"A", u"B", u"C", u"D"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh key (Values1, Values2, ...), so one case's changes never reach
        // the next.
        const std::u16string path = Numbered(u"Values", ++round);
        HKEY writer = Create(path.c_str());
        for (LPCWSTR name : {u"A", u"B", u"C", u"D"}) {
            // The values are written in the order A, B, C, D, which is the order the listing gives
            // when nothing changes.
            SetText(writer, name, name);
        }
        // The listing runs on its own read handle while every change goes through `writer`.
        HKEY reader = Open(path.c_str(), KEY_READ);
        const auto listed = ListAll(
            [&](DWORD index) { return EnumValue(reader, index); },
            [&](const std::u16string& found) {
                for (const Change& change : c.changes) {
                    if (change.after != found) {
                        continue;
                    }
                    if (change.add) {
                        // Writing "c" while "C" exists rewrites C in place. The expected listing
                        // still shows "C", the name as first stored.
                        SetText(writer, change.name.c_str(), u"x");
                    } else {
                        ASSERT_EQ(RegDeleteValueW(writer, change.name.c_str()), ERROR_SUCCESS);
                    }
                }
            });
        EXPECT_EQ(listed, c.listed);
    }
}

// Subkeys are listed in name order, not creation order. A key added after "d" is listed only if
// its name sorts after the place reached: "e" is listed and "a" is not.
TEST_F(EnumerationTest, SubkeysChangedDuringAListing) {
    struct Case {
        const char* what;
        std::vector<Change> changes;
        std::vector<std::u16string> listed;
    } const cases[] = {
        {"nothing changes", {}, {u"b", u"d", u"f", u"h"}},
        {"a key added further on in name order is listed",
         {{u"d", u"e", true}},
         {u"b", u"d", u"e", u"f", u"h"}},
        {"a key added before the one just listed is not",
         {{u"d", u"a", true}},
         {u"b", u"d", u"f", u"h"}},
        {"the key just listed deleted: the next follows",
         {{u"d", u"d", false}},
         {u"b", u"d", u"f", u"h"}},
        {"an earlier key deleted: nothing skipped",
         {{u"d", u"b", false}},
         {u"b", u"d", u"f", u"h"}},
        {"a later key deleted is not listed", {{u"d", u"f", false}}, {u"b", u"d", u"h"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = Numbered(u"Keys", ++round);
        HKEY writer = Create(path.c_str());
        // The subkeys are created out of name order, to show that the listing sorts them.
        for (LPCWSTR name : {u"h", u"d", u"b", u"f"}) {
            HKEY child = nullptr;
            ASSERT_EQ(RegCreateKeyExW(writer, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child,
                                      nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(child);
        }
        HKEY reader = Open(path.c_str(), KEY_READ);
        const auto listed = ListAll(
            [&](DWORD index) { return EnumKey(reader, index); },
            [&](const std::u16string& found) {
                for (const Change& change : c.changes) {
                    if (change.after != found) {
                        continue;
                    }
                    if (change.add) {
                        HKEY child = nullptr;
                        ASSERT_EQ(RegCreateKeyExW(writer, change.name.c_str(), 0, nullptr, 0,
                                                  KEY_ALL_ACCESS, nullptr, &child, nullptr),
                                  ERROR_SUCCESS);
                        RegCloseKey(child);
                    } else {
                        ASSERT_EQ(RegDeleteKeyW(writer, change.name.c_str()), ERROR_SUCCESS);
                    }
                }
            });
        EXPECT_EQ(listed, c.listed);
    }
}

// Writes values "V0" ... as REG_DWORD 0 ... into HKLM\`key_name` in one transaction on the hive
// file, as that many RegSetValueExW calls would leave them, without a synced commit for each.
void FillDirectly(std::u16string_view key_name, int count) {
    // Opens the hive file with plain SQLite, beside the platform's own connection, and writes the
    // rows the way the platform stores them.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(platform::registry::HivePath().c_str(), &db, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    // Names and paths are stored as UTF-16 blobs: two bytes per character, with no terminator.
    const auto blob = [](sqlite3_stmt* stmt, int index, std::u16string_view text) {
        sqlite3_bind_blob(stmt, index, text.data(), static_cast<int>(text.size() * 2),
                          SQLITE_TRANSIENT);
    };
    // Key paths are stored in upper case under the full root name, so "Many" is found as
    // HKEY_LOCAL_MACHINE\MANY. Only ASCII a-z is folded here, which covers the names these tests
    // use.
    std::u16string path = u"HKEY_LOCAL_MACHINE\\";
    for (char16_t c : key_name) {
        path += (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    }
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE path = ?1", -1, &find, nullptr);
    blob(find, 1, path);
    ASSERT_EQ(sqlite3_step(find), SQLITE_ROW);
    const sqlite3_int64 key = sqlite3_column_int64(find, 0);
    sqlite3_finalize(find);

    // BEGIN IMMEDIATE takes the write lock up front, and a single COMMIT covers all the rows.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO vals(key, folded, name, type, data) VALUES(?1, ?2, ?2, ?3, ?4)",
                       -1, &insert, nullptr);
    for (int n = 0; n < count; ++n) {
        const std::u16string name = Numbered(u"V", n);
        const DWORD number = static_cast<DWORD>(n);
        sqlite3_bind_int64(insert, 1, key);
        blob(insert, 2, name);
        sqlite3_bind_int64(insert, 3, REG_DWORD);
        // The data is the DWORD's four bytes in host order, as RegSetValueExW with REG_DWORD would
        // receive them.
        sqlite3_bind_blob(insert, 4, &number, sizeof number, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // Resetting lets the statement run again with the next row's bindings.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(EnumerationTest, TenThousandValuesInOrderWithJumpsAndTheEnd) {
    constexpr int kCount = 10000;
    // Create makes the key row that FillDirectly looks up. The reader is opened only after the
    // rows are in.
    Create(u"Many");
    FillDirectly(u"Many", kCount);
    HKEY reader = Open(u"Many", KEY_READ);
    // The first and the last as the platform's own calls see them.
    DWORD number = 0, size = sizeof number, type = 0;
    // The lower-case name "v9999" still finds "V9999", because lookups go through the folded name.
    ASSERT_EQ(
        RegQueryValueExW(reader, u"v9999", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(number, 9999u);
    int wrong = 0;
    // Mismatches are counted instead of asserted one by one, so a wrong listing reports one
    // failure, not up to 10000.
    for (int n = 0; n < kCount; ++n) {
        const Listed listed = EnumValue(reader, static_cast<DWORD>(n));
        const DWORD number = static_cast<DWORD>(n);
        const auto* bytes = reinterpret_cast<const BYTE*>(&number);
        if (listed.rc != ERROR_SUCCESS || listed.name != Numbered(u"V", n) ||
            listed.data != std::vector<BYTE>(bytes, bytes + sizeof number)) {
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "items not listed in write order with their data";

    // Any index, asked in any order, is the item at that place.
    struct Step {
        DWORD index;
        std::optional<int> value;  // the number of the value listed, or none: ERROR_NO_MORE_ITEMS
    } const steps[] = {
        {kCount, std::nullopt},
        {kCount + 1, std::nullopt},
        {kCount, std::nullopt},
        {kCount - 1, kCount - 1},
        {kCount, std::nullopt},
        {5000, 5000},
        {5001, 5001},
        {5001, 5001},
        {4999, 4999},
        {0, 0},
        {1, 1},
        {0xFFFFFFFF, std::nullopt},
        {0, 0},
        {kCount - 2, kCount - 2},
        {kCount - 1, kCount - 1},
    };
    // Indices at or past kCount, up to 0xFFFFFFFF, must give ERROR_NO_MORE_ITEMS and leave the
    // next call correct. Steps back, repeats (5001 twice) and jumps to 0 must each give the item
    // at that place.
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "index " << step.index);
        const Listed listed = EnumValue(reader, step.index);
        if (step.value) {
            EXPECT_EQ(listed.rc, ERROR_SUCCESS);
            EXPECT_EQ(listed.name, Numbered(u"V", *step.value));
        } else {
            EXPECT_EQ(listed.rc, ERROR_NO_MORE_ITEMS);
        }
    }
}

// Two handles each list values and subkeys with the calls interleaved. Each of the four listings
// must still go A, B, C, whatever call came before it.
TEST_F(EnumerationTest, EachHandleKeepsItsOwnPlace) {
    HKEY writer = Create(u"Two");
    for (LPCWSTR name : {u"A", u"B", u"C"}) {
        SetText(writer, name, name);
        // A subkey is created with each value's name, so both kinds of listing give A, B, C.
        HKEY child = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(writer, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_SUCCESS);
        RegCloseKey(child);
    }
    HKEY first = Open(u"Two", KEY_READ);
    HKEY second = Open(u"Two", KEY_READ);
    // Listings of values and of subkeys, on two handles, taking turns.
    struct Step {
        HKEY key;
        bool values;
        DWORD index;
        std::u16string name;
    } const steps[] = {
        {first, true, 0, u"A"},  {second, true, 0, u"A"},  {first, false, 0, u"A"},
        {first, true, 1, u"B"},  {second, false, 0, u"A"}, {second, true, 1, u"B"},
        {first, false, 1, u"B"}, {first, true, 2, u"C"},   {second, false, 1, u"B"},
        {second, true, 2, u"C"}, {first, false, 2, u"C"},  {second, false, 2, u"C"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << (step.key == first ? "first" : "second")
                                          << (step.values ? " value " : " key ") << step.index);
        const Listed listed =
            step.values ? EnumValue(step.key, step.index) : EnumKey(step.key, step.index);
        EXPECT_EQ(listed.rc, ERROR_SUCCESS);
        EXPECT_EQ(listed.name, step.name);
    }
}

// Once the key is deleted through another path, the still-open reader gets ERROR_KEY_DELETED at
// any index, for values and for subkeys alike. It does not go on from its last place.
TEST_F(EnumerationTest, ADeletedKeyEndsItsListingWithKeyDeleted) {
    HKEY writer = Create(u"Doomed");
    SetText(writer, u"A", u"a");
    SetText(writer, u"B", u"b");
    HKEY reader = Open(u"Doomed", KEY_READ);
    EXPECT_EQ(EnumValue(reader, 0).rc, ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Doomed"), ERROR_SUCCESS);
    EXPECT_EQ(EnumValue(reader, 1).rc, ERROR_KEY_DELETED);
    EXPECT_EQ(EnumValue(reader, 0).rc, ERROR_KEY_DELETED);
    EXPECT_EQ(EnumKey(reader, 0).rc, ERROR_KEY_DELETED);
}

}  // namespace
}  // namespace registry_test

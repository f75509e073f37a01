// Conformance of the key calls: paths, dispositions, access rights, handles, deletion and
// enumeration.
#include <cstring>
#include <functional>

#include "registry_fixture.h"

namespace registry_test {
namespace {

using KeysTest = RegistryTest;

// Runs the cases in table order against HKEY_LOCAL_MACHINE. The first case creates four levels in
// one call. Later cases must open that same key when it is spelled in other letter case, with a
// leading or trailing backslash, or as an empty path that names the root itself. A doubled
// backslash or a null path must fail with ERROR_INVALID_PARAMETER.
TEST_F(KeysTest, CreateMakesIntermediateKeysAndReportsDisposition) {
    // The failing cases expect kSentinelSize as their disposition, which means the call must leave
    // the disposition out-parameter exactly as it was preset.
    struct Case {
        LPCWSTR path;
        LONG rc;
        DWORD disposition;
    };
    // In order: each case sees the keys the cases before it created.
    const Case cases[] = {
        {u"SOFTWARE\\Pelmora\\Tarvel\\General", ERROR_SUCCESS, REG_CREATED_NEW_KEY},
        {u"SOFTWARE\\Pelmora\\Tarvel\\General", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
        {u"software\\PELMORA\\tarvel\\GENERAL", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
        {u"SOFTWARE\\Pelmora", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
        {u"\\Software\\Pelmora\\Tarvel\\Settings", ERROR_SUCCESS, REG_CREATED_NEW_KEY},
        {u"Software\\Pelmora\\Tarvel\\Settings\\", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
        {u"", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
        {u"SOFTWARE\\\\Pelmora", ERROR_INVALID_PARAMETER, kSentinelSize},
        {u"\\\\SOFTWARE", ERROR_INVALID_PARAMETER, kSentinelSize},
        {nullptr, ERROR_INVALID_PARAMETER, kSentinelSize},
    };
    for (const Case& c : cases) {
        // A null path cannot be converted to UTF-8, so the trace prints "(null)" for it instead.
        SCOPED_TRACE(c.path == nullptr ? "(null)" : platform::Utf16ToUtf8(c.path));
        // Both out-parameters start at sentinels so a value the call never wrote can be told apart
        // from one it did write.
        HKEY key = kSentinelKey;
        DWORD disposition = kSentinelSize;
        const LONG rc = Checked([&] {
            return RegCreateKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                   nullptr, &key, &disposition);
        });
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(disposition, c.disposition);
        // A successful create must hand back a non-null handle, and a failed one must overwrite
        // kSentinelKey with nullptr.
        EXPECT_EQ(key == nullptr, rc != ERROR_SUCCESS);
        // Runs on every case, so on failure this closes nullptr and its return code is
        // deliberately not checked.
        RegCloseKey(key);
    }
    // Only the keys named above exist.
    HKEY tarvel = Open(u"SOFTWARE\\Pelmora\\Tarvel", KEY_READ);
    // The size is counted in characters and the call overwrites it with the name length, so it is
    // reset to 32 before each enumeration.
    WCHAR name[32];
    DWORD size = 32;
    // Index 0 must be General and index 1 Settings. Keys opened under other spellings added no
    // subkeys, and each stored name keeps the spelling of the create that made it.
    ASSERT_EQ(RegEnumKeyExW(tarvel, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"General");
    size = 32;
    ASSERT_EQ(RegEnumKeyExW(tarvel, 1, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Settings");
    size = 32;
    // A third index must report ERROR_NO_MORE_ITEMS, which shows the trailing-backslash and
    // empty-path cases created nothing new.
    EXPECT_EQ(RegEnumKeyExW(tarvel, 2, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

// The two keys get different Which values, so each open is identified by reading Which rather than
// by comparing handles.
TEST_F(KeysTest, OpenFindsOneKeyWhateverTheSpellingAndCreatesNothing) {
    HKEY general = Create(u"SOFTWARE\\Pelmora\\Tarvel\\General");
    SetText(general, u"Which", u"general");
    HKEY pelmora = Open(u"SOFTWARE\\Pelmora", KEY_ALL_ACCESS);
    SetText(pelmora, u"Which", u"pelmora");

    struct Case {
        HKEY from;
        LPCWSTR path;
        LONG rc;
        // Expected Which text; nullptr for the cases that must fail, where no key is read.
        LPCWSTR which;  // the Which value of the key opened
    };
    // Paths are resolved relative to `from`. An empty or null path reopens pelmora itself, whereas
    // create rejects null. "Pelmor", a prefix of an existing name, does not match it.
    // HKEY_CURRENT_USER is a separate tree, so the same path is not found there.
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\Tarvel\\General", ERROR_SUCCESS, u"general"},
        {HKEY_LOCAL_MACHINE, u"Software\\pelmora\\TARVEL\\general", ERROR_SUCCESS, u"general"},
        {HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Pelmora\\Tarvel\\General", ERROR_SUCCESS, u"general"},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\", ERROR_SUCCESS, u"pelmora"},
        {pelmora, u"Tarvel\\General", ERROR_SUCCESS, u"general"},
        {pelmora, u"\\tarvel\\general", ERROR_SUCCESS, u"general"},
        {pelmora, u"", ERROR_SUCCESS, u"pelmora"},
        {pelmora, nullptr, ERROR_SUCCESS, u"pelmora"},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\Tarvel\\Missing", ERROR_FILE_NOT_FOUND, nullptr},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmor", ERROR_FILE_NOT_FOUND, nullptr},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\Tarvel\\General\\X\\Y", ERROR_FILE_NOT_FOUND,
         nullptr},
        {HKEY_CURRENT_USER, u"SOFTWARE\\Pelmora", ERROR_FILE_NOT_FOUND, nullptr},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\\\Pelmora", ERROR_INVALID_PARAMETER, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path == nullptr ? "(null)" : platform::Utf16ToUtf8(c.path));
        HKEY key = kSentinelKey;
        // Only KEY_READ is requested, which is enough for GetText to read Which.
        const LONG rc = Checked([&] { return RegOpenKeyExW(c.from, c.path, 0, KEY_READ, &key); });
        EXPECT_EQ(rc, c.rc);
        if (rc == ERROR_SUCCESS) {
            EXPECT_EQ(GetText(key, u"Which"), c.which);
            // Each successful open yields its own handle, and closing it must succeed.
            EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        } else {
            // A failed open must overwrite kSentinelKey with nullptr.
            EXPECT_EQ(key, nullptr);
        }
    }
    // The failed opens created nothing.
    HKEY probe = nullptr;
    // After the loop these paths are still missing, so the failed opens created nothing: had
    // General\X\Y been made, General\X would exist.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\Tarvel\\Missing", 0, KEY_READ,
                            &probe),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\Tarvel\\General\\X", 0,
                            KEY_READ, &probe),
              ERROR_FILE_NOT_FOUND);
    // A null result pointer is rejected with ERROR_INVALID_PARAMETER even though the path itself
    // exists.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora", 0, KEY_READ, nullptr),
              ERROR_INVALID_PARAMETER);
}

// Opens "Access" with each case's rights and performs one operation. KEY_READ allows query,
// enumeration, flush and opening an existing child through create. KEY_WRITE allows set, creating
// a new child and flush. Zero rights allow neither query nor set.
TEST_F(KeysTest, AccessRightsOfTheHandleDecideWhatItMayDo) {
    HKEY setup = Create(u"Access");
    SetText(setup, u"Value", u"v");
    // Makes Existing so that kCreateExisting opens it rather than creating it; the handle is not
    // used otherwise.
    HKEY sub = Create(u"Access\\Existing");

    enum Op {
        kQuery,
        kSet,
        kDeleteValue,
        kCreateNew,
        kCreateExisting,
        kEnumKeys,
        kEnumValues,
        kDeleteKey,
        kFlush
    };
    struct Case {
        REGSAM access;
        Op op;
        LONG rc;
    };
    const Case cases[] = {
        {KEY_READ, kQuery, ERROR_SUCCESS},
        {KEY_READ, kSet, ERROR_ACCESS_DENIED},
        {KEY_READ, kDeleteValue, ERROR_ACCESS_DENIED},
        {KEY_READ, kCreateNew, ERROR_ACCESS_DENIED},
        {KEY_READ, kCreateExisting, ERROR_SUCCESS},
        {KEY_READ, kEnumKeys, ERROR_SUCCESS},
        {KEY_READ, kEnumValues, ERROR_SUCCESS},
        {KEY_READ, kDeleteKey, ERROR_ACCESS_DENIED},
        {KEY_READ, kFlush, ERROR_SUCCESS},
        {KEY_WRITE, kQuery, ERROR_ACCESS_DENIED},
        {KEY_WRITE, kSet, ERROR_SUCCESS},
        {KEY_WRITE, kEnumKeys, ERROR_ACCESS_DENIED},
        {KEY_WRITE, kEnumValues, ERROR_ACCESS_DENIED},
        {KEY_WRITE, kCreateNew, ERROR_SUCCESS},
        {KEY_WRITE, kFlush, ERROR_SUCCESS},
        {KEY_ALL_ACCESS, kQuery, ERROR_SUCCESS},
        {KEY_ALL_ACCESS, kSet, ERROR_SUCCESS},
        {KEY_ALL_ACCESS, kDeleteValue, ERROR_SUCCESS},
        {KEY_ALL_ACCESS, kDeleteKey, ERROR_SUCCESS},
        {0, kQuery, ERROR_ACCESS_DENIED},
        {0, kSet, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        // The op is printed as its enum number, from kQuery = 0 through kFlush = 8.
        SCOPED_TRACE(::testing::Message() << "access " << std::hex << c.access << " op " << c.op);
        // Fresh content for every case, so a denied write can be told from a done one.
        SetText(setup, u"Value", u"before");
        // Victim is recreated in every case because the KEY_ALL_ACCESS kDeleteKey case removes it.
        HKEY made = nullptr;
        ASSERT_EQ(RegCreateKeyExW(setup, u"Victim", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(made);
        // New is removed so kCreateNew always starts with it absent; the return code is ignored
        // because New is usually missing already.
        RegDeleteKeyW(setup, u"New");

        HKEY key = Open(u"Access", c.access);
        // A denied call must leave both sizes at 64, and the check after the call relies on that.
        BYTE data[64];
        DWORD size = sizeof data;
        WCHAR name[64];
        DWORD name_size = 64;
        HKEY child = nullptr;
        // A REG_SZ of "a" followed by its two-byte terminator, 4 bytes in all, so a set that
        // succeeds leaves Value no longer reading "before".
        const BYTE after[] = {'a', 0, 0, 0};
        const LONG rc = Checked([&] {
            switch (c.op) {
                case kQuery:
                    return RegQueryValueExW(key, u"Value", nullptr, nullptr, data, &size);
                case kSet:
                    return RegSetValueExW(key, u"Value", 0, REG_SZ, after, sizeof after);
                case kDeleteValue:
                    return RegDeleteValueW(key, u"Value");
                case kCreateNew:
                    return RegCreateKeyExW(key, u"New", 0, nullptr, 0, KEY_READ, nullptr, &child,
                                           nullptr);
                case kCreateExisting:
                    return RegCreateKeyExW(key, u"Existing", 0, nullptr, 0, KEY_READ, nullptr,
                                           &child, nullptr);
                case kEnumKeys:
                    return RegEnumKeyExW(key, 0, name, &name_size, nullptr, nullptr, nullptr,
                                         nullptr);
                case kEnumValues:
                    return RegEnumValueW(key, 0, name, &name_size, nullptr, nullptr, data, &size);
                case kDeleteKey:
                    return RegDeleteKeyW(key, u"Victim");
                case kFlush:
                    return RegFlushKey(key);
            }
            // Gives the lambda a LONG result after the switch; none of the listed ops reaches it.
            return LONG{-1};
        });
        EXPECT_EQ(rc, c.rc);
        // child is set only by the two create ops and stays nullptr for every other op.
        RegCloseKey(child);
        // What a denied call would have changed is unchanged.
        if (rc == ERROR_ACCESS_DENIED) {
            EXPECT_EQ(GetText(setup, u"Value"), u"before");
            HKEY probe = nullptr;
            EXPECT_EQ(RegOpenKeyExW(setup, u"Victim", 0, KEY_READ, &probe), ERROR_SUCCESS);
            RegCloseKey(probe);
            EXPECT_EQ(RegOpenKeyExW(setup, u"New", 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);
            EXPECT_EQ(size, sizeof data);
            EXPECT_EQ(name_size, 64u);
        }
    }
    (void)sub;
}

// Five unusable handles: null, a closed one, an arbitrary number, an unused predefined-style value
// and INVALID_HANDLE_VALUE. Every key call made through them must return ERROR_INVALID_HANDLE and
// write no out-parameter.
TEST_F(KeysTest, InvalidAndClosedHandlesFailCleanly) {
    HKEY closed = Create(u"Closed");
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    opened_.clear();
    const HKEY handles[] = {
        nullptr,
        closed,
        reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12345)),
        reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000004u)),  // not a root we have
        reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE),
    };
    for (HKEY handle : handles) {
        SCOPED_TRACE(::testing::Message() << "handle " << handle);
        HKEY result = kSentinelKey;
        // Sentinels and fill bytes let the checks after each call confirm that nothing was
        // written.
        DWORD disposition = kSentinelSize, type = kSentinelType, size = 8, name_size = 8;
        BYTE data[8];
        std::memset(data, kFill, sizeof data);
        WCHAR name[8] = {u'x'};
        const BYTE one[] = {1, 0, 0, 0};
        EXPECT_EQ(Checked([&] { return RegOpenKeyExW(handle, u"Closed", 0, KEY_READ, &result); }),
                  ERROR_INVALID_HANDLE);
        // A failed open must null the result even when the handle is invalid.
        EXPECT_EQ(result, nullptr);
        // Reset to the sentinel so the create check below does not pass on the value left by the
        // open.
        result = kSentinelKey;
        EXPECT_EQ(Checked([&] {
                      return RegCreateKeyExW(handle, u"X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &result, &disposition);
                  }),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(
            Checked([&] { return RegQueryValueExW(handle, u"V", nullptr, &type, data, &size); }),
            ERROR_INVALID_HANDLE);
        EXPECT_EQ(Checked([&] { return RegSetValueExW(handle, u"V", 0, REG_DWORD, one, 4); }),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(Checked([&] { return RegDeleteValueW(handle, u"V"); }), ERROR_INVALID_HANDLE);
        EXPECT_EQ(Checked([&] { return RegDeleteKeyW(handle, u"X"); }), ERROR_INVALID_HANDLE);
        EXPECT_EQ(Checked([&] { return RegFlushKey(handle); }), ERROR_INVALID_HANDLE);
        EXPECT_EQ(Checked([&] {
                      return RegEnumKeyExW(handle, 0, name, &name_size, nullptr, nullptr, nullptr,
                                           nullptr);
                  }),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(Checked([&] {
                      return RegEnumValueW(handle, 0, name, &name_size, nullptr, &type, data,
                                           &size);
                  }),
                  ERROR_INVALID_HANDLE);
        // Closing a bad handle fails too, so the handle closed earlier cannot be closed a second
        // time.
        EXPECT_EQ(Checked([&] { return RegCloseKey(handle); }), ERROR_INVALID_HANDLE);
        EXPECT_EQ(disposition, kSentinelSize);
        EXPECT_EQ(type, kSentinelType);
        EXPECT_EQ(size, 8u);
        EXPECT_EQ(name_size, 8u);
        EXPECT_EQ(name[0], u'x');
        for (BYTE b : data) {
            EXPECT_EQ(b, kFill);
        }
    }
    // Nothing was created through them, and the predefined keys close as a no-op.
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"X", 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);
    // Closing the predefined root succeeds, and the root still works afterwards.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // Closing a handle does not remove its key, so Closed is still found.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Closed", 0, KEY_READ, &probe), ERROR_SUCCESS);
    RegCloseKey(probe);
}

// The siblings PelmoraX, "Pelmora]" and Pelmor share a prefix with Pelmora and must all survive.
// Deleting Pelmora removes only that key and what lies under it, not every name that starts with
// the same text.
TEST_F(KeysTest, DeleteRemovesTheWholeSubtreeAndOnlyIt) {
    for (LPCWSTR path :
         {u"SOFTWARE\\Pelmora\\Tarvel\\General", u"SOFTWARE\\Pelmora\\Tarvel\\Settings",
          u"SOFTWARE\\Pelmora\\Other", u"SOFTWARE\\PelmoraX", u"SOFTWARE\\Pelmora]",
          u"SOFTWARE\\Pelmor", u"SOFTWARE\\Keep"}) {
        SetText(Create(path), u"Here", u"yes");
    }
    HKEY pelmora = Open(u"SOFTWARE\\Pelmora", KEY_ALL_ACCESS);
    // A null name sets the default value, which is read below through the dead handle.
    SetText(pelmora, nullptr, u"default");
    HKEY general = Open(u"SOFTWARE\\Pelmora\\Tarvel\\General", KEY_ALL_ACCESS);
    // A KEY_WRITE handle on a lowercase spelling is enough to delete a child that still has its
    // own subkeys.
    HKEY software = Open(u"software", KEY_WRITE);

    EXPECT_EQ(Checked([&] { return RegDeleteKeyW(software, u"\\pelmora"); }), ERROR_SUCCESS);
    // The subtree is gone, so a second delete finds nothing to remove.
    EXPECT_EQ(Checked([&] { return RegDeleteKeyW(software, u"Pelmora"); }), ERROR_FILE_NOT_FOUND);
    // A null path is invalid for delete even though open accepts it.
    EXPECT_EQ(Checked([&] { return RegDeleteKeyW(software, nullptr); }), ERROR_INVALID_PARAMETER);

    struct Case {
        LPCWSTR path;
        LONG rc;
    };
    const Case cases[] = {
        {u"SOFTWARE\\Pelmora", ERROR_FILE_NOT_FOUND},
        {u"SOFTWARE\\Pelmora\\Tarvel", ERROR_FILE_NOT_FOUND},
        {u"SOFTWARE\\Pelmora\\Tarvel\\General", ERROR_FILE_NOT_FOUND},
        {u"SOFTWARE\\Pelmora\\Other", ERROR_FILE_NOT_FOUND},
        {u"SOFTWARE\\PelmoraX", ERROR_SUCCESS},
        {u"SOFTWARE\\Pelmora]", ERROR_SUCCESS},
        {u"SOFTWARE\\Pelmor", ERROR_SUCCESS},
        {u"SOFTWARE\\Keep", ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.path));
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, &key), c.rc);
        // key is non-null only when the open succeeded, and only then is Here checked.
        if (key != nullptr) {
            EXPECT_EQ(GetText(key, u"Here"), u"yes");
            RegCloseKey(key);
        }
    }

    // Recreated under the same name, the key is a new, empty key; old handles stay dead.
    HKEY again = Create(u"SOFTWARE\\Pelmora\\Tarvel\\General");
    // The recreated key starts empty, so the old Here value is not found in it.
    EXPECT_EQ(Get(again, u"Here").rc, ERROR_FILE_NOT_FOUND);
    // Handles opened before the delete keep failing with ERROR_KEY_DELETED even though a key
    // exists again at the same path.
    EXPECT_EQ(Get(general, u"Here").rc, ERROR_KEY_DELETED);
    EXPECT_EQ(Get(pelmora, nullptr).rc, ERROR_KEY_DELETED);

    // A key can delete itself; the predefined keys cannot be deleted.
    EXPECT_EQ(Checked([&] { return RegDeleteKeyW(again, u""); }), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(again), ERROR_KEY_DELETED);
    // Deleting the root through the predefined handle is refused.
    EXPECT_EQ(Checked([&] { return RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""); }), ERROR_ACCESS_DENIED);
    HKEY keep = Open(u"SOFTWARE\\Keep", KEY_READ);
    EXPECT_EQ(GetText(keep, u"Here"), u"yes");
}

// key and reader both point at Inner, which is removed when its parent Doomed is deleted. Every
// call through either handle, including delete, must then return ERROR_KEY_DELETED.
TEST_F(KeysTest, HandlesToADeletedKeyFailWithKeyDeleted) {
    HKEY key = Create(u"Doomed\\Inner");
    SetText(key, u"V", u"x");
    HKEY reader = Open(u"Doomed\\Inner", KEY_READ);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Doomed"), ERROR_SUCCESS);

    BYTE data[16];
    std::memset(data, kFill, sizeof data);
    // Sentinel and fill values that the checks after the loop compare against.
    DWORD size = sizeof data, type = kSentinelType, name_size = 16;
    WCHAR name[16] = {u'n'};
    HKEY child = kSentinelKey;
    const BYTE one[] = {1, 0, 0, 0};
    struct Case {
        const char* what;
        HKEY key;
        std::function<LONG()> call;
    };
    const Case cases[] = {
        {"query", reader,
         [&] { return RegQueryValueExW(reader, u"V", nullptr, &type, data, &size); }},
        {"set", key, [&] { return RegSetValueExW(key, u"V", 0, REG_DWORD, one, 4); }},
        {"delete value", key, [&] { return RegDeleteValueW(key, u"V"); }},
        {"open", key, [&] { return RegOpenKeyExW(key, u"", 0, KEY_READ, &child); }},
        {"open child", key, [&] { return RegOpenKeyExW(key, u"Sub", 0, KEY_READ, &child); }},
        {"create child", key,
         [&] {
             return RegCreateKeyExW(key, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child,
                                    nullptr);
         }},
        {"enum keys", reader,
         [&] {
             return RegEnumKeyExW(reader, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr);
         }},
        {"enum values", reader,
         [&] { return RegEnumValueW(reader, 0, name, &name_size, nullptr, &type, data, &size); }},
        {"flush", key, [&] { return RegFlushKey(key); }},
        {"delete", key, [&] { return RegDeleteKeyW(key, u""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs through Checked with its stored lambda, and all of them must return
        // ERROR_KEY_DELETED.
        EXPECT_EQ(Checked(c.call), ERROR_KEY_DELETED);
    }
    // No failed call wrote any out-parameter.
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(type, kSentinelType);
    EXPECT_EQ(size, sizeof data);
    EXPECT_EQ(name_size, 16u);
    EXPECT_EQ(name[0], u'n');
    EXPECT_EQ(data[0], kFill);
    // Nothing came back to life below the deleted key.
    HKEY probe = nullptr;
    // Creating Sub through the dead handle did not bring Doomed back.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Doomed", 0, KEY_READ, &probe),
              ERROR_FILE_NOT_FOUND);
    // Closing a handle to a deleted key still succeeds.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// The children are created as beta, Alpha, GAMMA and must enumerate as Alpha, beta, GAMMA. That is
// case-insensitive order: an ordinal comparison would place "GAMMA" before "beta".
TEST_F(KeysTest, EnumKeysInNameOrderWithBufferRules) {
    HKEY parent = Create(u"Enum");
    for (LPCWSTR name : {u"beta", u"Alpha", u"GAMMA"}) {
        HKEY child = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_SUCCESS);
        RegCloseKey(child);
    }
    // A grandchild is not a child of Enum, so index 3 still reports ERROR_NO_MORE_ITEMS.
    HKEY grandchild = Create(u"Enum\\Alpha\\Deeper");  // not a child of Enum
    (void)grandchild;

    struct Case {
        DWORD index;
        DWORD capacity;
        LONG rc;
        std::u16string name;  // expected name (success) or the untouched sentinel
        DWORD size_after;
    };
    // The capacity counts the terminator. "Alpha" has 5 characters and needs 6, so capacity 6
    // succeeds and sets size to 5. Capacities 5 and 0 fail with ERROR_MORE_DATA, leave the name
    // untouched and leave size at the capacity passed in.
    const Case cases[] = {
        {0, 16, ERROR_SUCCESS, u"Alpha", 5}, {1, 16, ERROR_SUCCESS, u"beta", 4},
        {2, 16, ERROR_SUCCESS, u"GAMMA", 5}, {3, 16, ERROR_NO_MORE_ITEMS, u"?", 16},
        {0, 6, ERROR_SUCCESS, u"Alpha", 5},  {0, 5, ERROR_MORE_DATA, u"?", 5},
        {0, 0, ERROR_MORE_DATA, u"?", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "index " << c.index << " capacity " << c.capacity);
        WCHAR name[16];
        // Filling with '?' lets the failure branch confirm that no character was written.
        std::fill(std::begin(name), std::end(name), u'?');
        DWORD size = c.capacity;
        // A class preset to "cc" must come back as an empty string with class_size 0 on success,
        // and stay at size 4 on failure.
        WCHAR class_name[4] = {u'c', u'c', 0, 0};
        DWORD class_size = 4;
        FILETIME time{0xFFFFFFFF, 0xFFFFFFFF};
        EXPECT_EQ(Checked([&] {
                      return RegEnumKeyExW(parent, c.index, name, &size, nullptr, class_name,
                                           &class_size, &time);
                  }),
                  c.rc);
        EXPECT_EQ(size, c.size_after);
        if (c.rc == ERROR_SUCCESS) {
            EXPECT_EQ(std::u16string(name), c.name);
            EXPECT_EQ(class_size, 0u);
            EXPECT_EQ(class_name[0], u'\0');
        } else {
            EXPECT_EQ(name[0], u'?');
            EXPECT_EQ(class_size, 4u);
        }
    }
}

}  // namespace
}  // namespace registry_test

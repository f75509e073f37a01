/*
 * Exercises the BSTR allocator, per-thread COM initialisation, CoCreateInstance's argument checks,
 * the object model over the contacts store, and the store's own calls. Tests that touch contacts
 * hold a TempRoot for their whole run, and contacts.db is created under that root. The Poom
 * fixture initialises COM and creates an application in SetUp, and expects to release the last
 * reference to it in TearDown. Out-parameters are preset to kSentinel so a test can see whether a
 * failing call set them to null.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/host/pim.h"
#include "temp_root.h"

namespace {

using platform::contacts::Contact;

// A non-null placeholder for out-parameters. A call that clears its output on failure replaces it
// with null, and a call that leaves the output alone leaves this value.
void* const kSentinel = reinterpret_cast<void*>(UINT_PTR{0xdeadbeef});

// A BSTR that frees itself.
struct Text {
    // Starts as the sentinel, so the destructor frees only a BSTR that a getter actually wrote.
    BSTR value = reinterpret_cast<BSTR>(kSentinel);
    ~Text() {
        if (value != reinterpret_cast<BSTR>(kSentinel))
            SysFreeString(value);
    }
    // Builds the string from SysStringLen rather than from the terminator, so embedded NULs
    // survive into the comparison.
    std::u16string str() const { return std::u16string(value, SysStringLen(value)); }
};

Contact Owner() {
    Contact c;
    c.first_name = u"Ann";
    c.last_name = u"Lee";
    c.email1 = u"ann@home.example";
    c.email2 = u"ann@work.example";
    c.home = u"(555) 123-4567";
    c.business = u"555 000-1111";
    c.assistant = u"+1 555 222";
    return c;
}

// On failure the store's error text is reported and 0 returned, so the test carries on and fails
// on its later checks.
std::int64_t AddOrFail(const Contact& contact) {
    auto oid = platform::contacts::Add(contact);
    EXPECT_TRUE(oid.has_value()) << oid.error();
    return oid.value_or(0);
}

TEST(Bstr, LengthPrefixTerminatorAndNulls) {
    BSTR s = SysAllocString(u"abc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(std::u16string(s), u"abc");
    SysFreeString(s);

    const OLECHAR with_nul[] = {u'a', 0, u'b'};
    s = SysAllocStringLen(with_nul, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(std::u16string(s, 3), std::u16string(with_nul, 3));
    EXPECT_EQ(s[3], 0);
    SysFreeString(s);

    s = SysAllocStringLen(nullptr, 2);  // room for two characters, zeroed
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 2u);
    EXPECT_EQ(s[0], 0);
    SysFreeString(s);

    s = SysAllocString(u"");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 0u);
    SysFreeString(s);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // 0x7FFFFFFF is above the largest length SysAllocStringLen accepts, 2147483644, so the call
    // fails before allocating.
    EXPECT_EQ(SysAllocStringLen(u"x", 0x7FFFFFFF), nullptr);  // byte count beyond 32 bits
}

TEST(Com, InitialisationIsCountedPerThreadAndModel) {
    struct Step {
        DWORD model;
        HRESULT result;
    } const steps[] = {
        {COINIT_MULTITHREADED, S_OK},
        {COINIT_MULTITHREADED, S_FALSE},
        {COINIT_APARTMENTTHREADED, RPC_E_CHANGED_MODE},
    };
    // Runs in a new thread so the thread-local count starts at zero and nothing stays initialised
    // on the main thread for later tests.
    std::thread([&] {
        for (const Step& s : steps) {
            EXPECT_EQ(CoInitializeEx(nullptr, s.model), s.result);
        }
        EXPECT_EQ(CoInitializeEx(kSentinel, COINIT_MULTITHREADED), E_INVALIDARG);
        // Another thread starts uninitialised.
        std::thread([] {
            void* object = kSentinel;
            // The inner thread has its own count, so creation fails there. For the same reason the
            // apartment model is accepted there, although the outer thread chose multithreaded.
            EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IPOutlookApp, &object),
                      CO_E_NOTINITIALIZED);
            EXPECT_EQ(object, nullptr);
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
            CoUninitialize();
        }).join();
        CoUninitialize();
        CoUninitialize();  // both successes undone
        // With the count back at zero, a different model is accepted again.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        CoUninitialize();
        CoUninitialize();  // one too many: harmless
    }).join();
}

TEST(Com, CreateInstanceCases) {
    platform::testing::TempRoot root;
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // A real application object serves as the non-null outer unknown in the aggregation case.
    IUnknown* outer = nullptr;
    {
        void* app = nullptr;
        ASSERT_EQ(
            CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &app),
            S_OK);
        outer = static_cast<IUnknown*>(app);
    }
    struct Case {
        const GUID* clsid;
        IUnknown* outer;
        DWORD context;
        const GUID* iid;
        HRESULT result;
    } const cases[] = {
        {&CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, &IID_IPOutlookApp, S_OK},
        {&CLSID_Application, nullptr, CLSCTX_ALL, &IID_IPOutlookApp, S_OK},
        {&CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, &IID_IDispatch, S_OK},
        {&CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, &IID_IContact, E_NOINTERFACE},
        {&CLSID_Application, nullptr, CLSCTX_LOCAL_SERVER, &IID_IPOutlookApp, REGDB_E_CLASSNOTREG},
        {&IID_IPOutlookApp, nullptr, CLSCTX_INPROC_SERVER, &IID_IPOutlookApp, REGDB_E_CLASSNOTREG},
        {&CLSID_Application, outer, CLSCTX_INPROC_SERVER, &IID_IUnknown, CLASS_E_NOAGGREGATION},
    };
    // CLSCTX_ALL includes the in-process bit and CLSCTX_LOCAL_SERVER does not. An interface id
    // passed as the class id is not the class, and IID_IContact passes the class checks but fails
    // in QueryInterface.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        void* object = kSentinel;
        EXPECT_EQ(CoCreateInstance(*c.clsid, c.outer, c.context, *c.iid, &object), c.result);
        if (c.result == S_OK) {
            ASSERT_NE(object, nullptr);
            ASSERT_NE(object, kSentinel);
            // A count of 0 after one Release shows that the caller held the only reference.
            EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
        } else {
            EXPECT_EQ(object, nullptr);
        }
    }
    // A null out-pointer is refused before any other check.
    EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                               nullptr),
              E_POINTER);
    EXPECT_EQ(outer->Release(), 0u);
    CoUninitialize();
}

class Poom : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IPOutlookApp, reinterpret_cast<void**>(&app_)),
                  S_OK);
    }
    // TearDown expects the application's count to reach 0 here, so each test must release every
    // object it took.
    void TearDown() override {
        if (app_ != nullptr) {
            EXPECT_EQ(app_->Release(), 0u);
        }
        CoUninitialize();
    }
    // The folder is released at once, because the collection keeps the oids it needs and not the
    // folder.
    IPOutlookItemCollection* Items() {
        IFolder* folder = nullptr;
        EXPECT_EQ(app_->GetDefaultFolder(olFolderContacts, &folder), S_OK);
        if (folder == nullptr)
            return nullptr;
        IPOutlookItemCollection* items = nullptr;
        EXPECT_EQ(folder->get_Items(&items), S_OK);
        folder->Release();
        return items;
    }
    // Declared before app_, so the root exists before SetUp creates the application and is removed
    // only after the fixture is destroyed.
    platform::testing::TempRoot root_;
    IPOutlookApp* app_ = nullptr;
};

TEST_F(Poom, FoldersNeedALogon) {
    struct Case {
        bool logged_on;
        int folder;
        HRESULT result;
    } const cases[] = {
        {false, olFolderContacts, E_FAIL},
        {true, olFolderContacts, S_OK},
        {true, olFolderCalendar, E_INVALIDARG},
        {true, olFolderTasks, E_INVALIDARG},
        {true, 0, E_INVALIDARG},
    };
    // Each case ends with Logoff, whose result shows whether the case had logged on. That Logoff
    // also leaves the next case logged off.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        if (c.logged_on) {
            ASSERT_EQ(app_->Logon(0), S_OK);
        }
        IFolder* folder = reinterpret_cast<IFolder*>(kSentinel);
        EXPECT_EQ(app_->GetDefaultFolder(c.folder, &folder), c.result);
        if (c.result == S_OK) {
            ASSERT_NE(folder, nullptr);
            EXPECT_EQ(folder->Release(), 0u);
        } else {
            EXPECT_EQ(folder, nullptr);
        }
        EXPECT_EQ(app_->Logoff(), c.logged_on ? S_OK : E_FAIL);
    }
    // The null out-pointer is reported even though the last case logged off.
    EXPECT_EQ(app_->GetDefaultFolder(olFolderContacts, nullptr), E_POINTER);
}

TEST_F(Poom, ItemsAreOneBasedAndReadEveryField) {
    const std::int64_t first = AddOrFail(Owner());
    Contact other;
    other.first_name = u"Bo";
    other.email3 = u"bo@example";
    const std::int64_t second = AddOrFail(other);
    ASSERT_EQ(app_->Logon(0), S_OK);
    IPOutlookItemCollection* items = Items();
    ASSERT_NE(items, nullptr);
    int count = -1;
    EXPECT_EQ(items->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);

    // 0 and -1 are below the first index, and 3 is past a count of 2.
    for (int bad : {0, -1, 3}) {
        IDispatch* item = reinterpret_cast<IDispatch*>(kSentinel);
        EXPECT_EQ(items->Item(bad, &item), E_INVALIDARG) << bad;
        EXPECT_EQ(item, nullptr);
    }
    EXPECT_EQ(items->Item(1, nullptr), E_POINTER);

    IDispatch* item = nullptr;
    ASSERT_EQ(items->Item(1, &item), S_OK);
    IContact* contact = nullptr;
    ASSERT_EQ(item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact)), S_OK);
    EXPECT_EQ(static_cast<IDispatch*>(contact), item);  // the same object
    // The count stays at 1 because contact holds the other reference to the same object.
    EXPECT_EQ(item->Release(), 1u);

    long oid = 0;
    EXPECT_EQ(contact->get_Oid(&oid), S_OK);
    EXPECT_EQ(oid, first);
    using Getter = HRESULT (IContact::*)(BSTR*);
    const struct {
        Getter get;
        std::u16string expected;
    } fields[] = {
        {&IContact::get_FirstName, u"Ann"},
        {&IContact::get_LastName, u"Lee"},
        {&IContact::get_FileAs, u"Lee, Ann"},
        {&IContact::get_Email1Address, u"ann@home.example"},
        {&IContact::get_Email2Address, u"ann@work.example"},
        {&IContact::get_Email3Address, u""},
        {&IContact::get_HomeTelephoneNumber, u"(555) 123-4567"},
        {&IContact::get_Home2TelephoneNumber, u""},
        {&IContact::get_BusinessTelephoneNumber, u"555 000-1111"},
        {&IContact::get_Business2TelephoneNumber, u""},
        {&IContact::get_AssistantTelephoneNumber, u"+1 555 222"},
    };
    for (const auto& field : fields) {
        Text text;
        EXPECT_EQ((contact->*field.get)(&text.value), S_OK);
        ASSERT_NE(text.value, nullptr);  // an empty field is an empty text, never null
        EXPECT_EQ(text.str(), field.expected);
        // A null out-pointer is refused by each getter, so Copy's check covers every text field.
        EXPECT_EQ((contact->*field.get)(nullptr), E_POINTER);
    }
    EXPECT_EQ(contact->Release(), 0u);

    // The item can be taken straight as the contact, as programs for the handheld often do.
    IContact* second_contact = nullptr;
    ASSERT_EQ(items->Item(2, reinterpret_cast<IDispatch**>(&second_contact)), S_OK);
    Text email3, file_as;
    EXPECT_EQ(second_contact->get_Email3Address(&email3.value), S_OK);
    EXPECT_EQ(email3.str(), u"bo@example");
    EXPECT_EQ(second_contact->get_FileAs(&file_as.value), S_OK);
    // With no last name, FileAs is the first name alone, with no separator.
    EXPECT_EQ(file_as.str(), u"Bo");
    EXPECT_EQ(second_contact->get_Oid(&oid), S_OK);
    EXPECT_EQ(oid, second);
    second_contact->Release();
    EXPECT_EQ(items->Release(), 0u);
}

TEST_F(Poom, CollectionListsWhatExistedAndSkipsWhatIsGone) {
    const std::int64_t first = AddOrFail(Owner());
    AddOrFail(Owner());
    ASSERT_EQ(app_->Logon(0), S_OK);
    IPOutlookItemCollection* items = Items();
    ASSERT_NE(items, nullptr);
    // The removal comes after the collection took its oids, so the collection still counts the
    // removed contact.
    ASSERT_TRUE(platform::contacts::Remove(first));
    AddOrFail(Owner());  // added after the collection was made: not in it

    int count = 0;
    EXPECT_EQ(items->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);
    IDispatch* item = reinterpret_cast<IDispatch*>(kSentinel);
    EXPECT_EQ(items->Item(1, &item), E_FAIL);  // removed since
    EXPECT_EQ(item, nullptr);
    // The second oid is still in the store, so that item reads normally.
    ASSERT_EQ(items->Item(2, &item), S_OK);
    item->Release();
    items->Release();

    items = Items();  // a new collection sees the store as it is now
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->get_Count(&count), S_OK);
    // This count of 2 is the second and third contacts; the removed first is gone.
    EXPECT_EQ(count, 2);
    items->Release();
}

TEST_F(Poom, EmptyStoreHasNoItems) {
    ASSERT_EQ(app_->Logon(0), S_OK);
    IPOutlookItemCollection* items = Items();
    ASSERT_NE(items, nullptr);
    int count = -1;
    EXPECT_EQ(items->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    IDispatch* item = nullptr;
    EXPECT_EQ(items->Item(1, &item), E_INVALIDARG);
    items->Release();
}

TEST(Contacts, AddListGetUpdateRemove) {
    platform::testing::TempRoot root;
    auto empty = platform::contacts::List();
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_TRUE(empty->empty());

    const std::int64_t a = AddOrFail(Owner());
    Contact b_in;
    b_in.oid = 999;  // ignored
    // A character outside the basic plane is held as a surrogate pair and must round-trip through
    // the store unchanged.
    b_in.last_name = u"Zed \U0001F600";
    const std::int64_t b = AddOrFail(b_in);
    EXPECT_NE(a, b);
    EXPECT_NE(b, 999);

    auto all = platform::contacts::List();
    ASSERT_TRUE(all) << all.error();
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].oid, a);
    EXPECT_EQ((*all)[0].home, u"(555) 123-4567");
    EXPECT_EQ((*all)[1].oid, b);
    EXPECT_EQ((*all)[1].last_name, u"Zed \U0001F600");

    Contact changed = (*all)[0];
    changed.email3 = u"ann@third.example";
    changed.home.clear();
    ASSERT_TRUE(platform::contacts::Update(changed));
    auto got = platform::contacts::Get(a);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->email3, u"ann@third.example");
    EXPECT_EQ(got->home, u"");
    // Update rewrites every column, so fields left as they were keep their values.
    EXPECT_EQ(got->email1, u"ann@home.example");

    ASSERT_TRUE(platform::contacts::Remove(a));
    const std::int64_t c = AddOrFail(Owner());
    EXPECT_GT(c, b);  // oids are never reused
    all = platform::contacts::List();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].oid, b);
    // The store file lives directly under the test's root.
    EXPECT_TRUE(std::filesystem::exists(root.path() / "contacts.db"));
}

TEST(Contacts, BadEditsAreRefusedAndChangeNothing) {
    platform::testing::TempRoot root;
    const std::int64_t a = AddOrFail(Owner());
    Contact missing = Owner();
    missing.oid = a + 100;
    const auto update = platform::contacts::Update(missing);
    ASSERT_FALSE(update);
    // The not-found message names the missing oid.
    EXPECT_NE(update.error().find(std::to_string(a + 100)), std::string::npos) << update.error();
    EXPECT_FALSE(platform::contacts::Remove(a + 100));
    EXPECT_FALSE(platform::contacts::Get(a + 100));

    Contact with_nul = Owner();
    with_nul.oid = a;
    // The explicit length keeps the NUL inside the text rather than ending it there.
    with_nul.email2 = std::u16string(u"x\0y", 3);
    const auto refused = platform::contacts::Update(with_nul);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("email2"), std::string::npos) << refused.error();
    // Add refuses the same contact, because its check also runs before the database is opened.
    EXPECT_FALSE(platform::contacts::Add(with_nul));

    auto all = platform::contacts::List();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    // After both refusals the stored contact is unchanged, second email included.
    EXPECT_EQ((*all)[0].email2, u"ann@work.example");
}

TEST(Contacts, FieldTableCoversEveryText) {
    Contact c;
    // Each field gets a different number of "a"s, so two table entries sharing or swapping a
    // member would read back wrong.
    std::u16string value = u"a";
    for (const auto& field : platform::contacts::Fields()) {
        c.*field.member = value;
        value += u"a";
    }
    platform::testing::TempRoot root;
    const std::int64_t oid = AddOrFail(c);
    auto got = platform::contacts::Get(oid);
    ASSERT_TRUE(got);
    value = u"a";
    for (const auto& field : platform::contacts::Fields()) {
        EXPECT_EQ((*got).*field.member, value) << field.name;
        value += u"a";
    }
    // The table must hold ten entries, as the store's columns and the ten text getters of the
    // object model expect.
    EXPECT_EQ(platform::contacts::Fields().size(), 10u);
}

}  // namespace

// The owner's own entry in the device's contacts, found by the e-mail address stored at setup,
// and its telephone numbers under the tags COData stores. Three uses: the main dialog's summary
// label (the chosen tag and its number), the owner number dialog's chooser as it opens, and that
// dialog's number line when the choice changes.
//
// The contacts store is reached through its object model; the logon is held only around one
// lookup, so a contact edited in between is always read afresh.
#include "contact_lookup.h"

#include "platform/pim.h"
#include "platform/strings.h"
#include "resource.h"
#include "shared/settings_schema.h"

namespace {

// The store's application object, from OpenContactStore to CloseContactStore.
IPOutlookApp* ContactsApp = nullptr;
// What OpenContactStore got done, so that CloseContactStore undoes exactly that: a thread whose
// COM initialisation failed (it runs in the other model) must not lose its own.
bool ComStarted = false;
bool LoggedOn = false;

using NumberGetter = HRESULT (IContact::*)(BSTR*);

struct NumberTag {
    LPCWSTR tag;
    NumberGetter get;
};
// The telephone fields a tag can name, in the order they are offered.
constexpr NumberTag kNumberTags[] = {
    {u"H1", &IContact::get_HomeTelephoneNumber},
    {u"H2", &IContact::get_Home2TelephoneNumber},
    {u"W1", &IContact::get_BusinessTelephoneNumber},
    {u"W2", &IContact::get_Business2TelephoneNumber},
    {u"A", &IContact::get_AssistantTelephoneNumber},
};
// Room for the text of a chooser entry: a tag, or anything up to three characters.
constexpr int kEntryUnits = 4;
// Room for the summary label: the tag, ": " and the number (a longer number is cut).
constexpr int kSummaryUnits = 100;

// The tag named `text`, or null when it is none of the five.
const NumberTag* FindTag(LPCWSTR text) {
    for (const NumberTag& tag : kNumberTags) {
        if (lstrcmpW(text, tag.tag) == 0) {
            return &tag;
        }
    }
    return nullptr;
}

// Shows the contact's number for `tag` in the owner number dialog's number line; an unreadable
// field shows as empty. Returns whether the number is empty.
bool ShowNumber(HWND dialog, IContact* contact, const NumberTag& tag) {
    BSTR number = nullptr;
    if (FAILED((contact->*tag.get)(&number))) {
        SysFreeString(number);
        number = nullptr;
    }
    const bool empty = number == nullptr || number[0] == 0;
    SetDlgItemTextW(dialog, IDC_OWNER_NUMBER_VALUE, empty ? u"" : number);
    SysFreeString(number);
    return empty;
}

// The text of chooser entry `index` into `entry`; false when there is no such entry or it is too
// long to be a tag.
bool ReadEntry(HWND combo, LRESULT index, WCHAR (&entry)[kEntryUnits]) {
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length >= kEntryUnits) {
        return false;
    }
    entry[0] = 0;
    return SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(entry)) != CB_ERR;
}

// The index of the chooser entry that reads `tag`, or CB_ERR.
LRESULT FindEntry(HWND combo, LPCWSTR tag) {
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR entry[kEntryUnits] = {};
        if (ReadEntry(combo, i, entry) && lstrcmpW(entry, tag) == 0) {
            return i;
        }
    }
    return CB_ERR;
}

// Whether one of the contact's three e-mail addresses is `email`, exactly.
bool CarriesEmail(IContact* contact, LPCWSTR email) {
    BSTR addresses[3] = {};
    contact->get_Email1Address(&addresses[0]);
    contact->get_Email2Address(&addresses[1]);
    contact->get_Email3Address(&addresses[2]);
    bool match = false;
    for (BSTR& address : addresses) {
        match = match || (address != nullptr && lstrcmpW(address, email) == 0);
        SysFreeString(address);
    }
    return match;
}

// --- What each mode does with a matching contact ---------------------------------------------

// The main dialog's label: the stored tag and its number. Returns the lookup's result.
int ShowSummary(HWND dialog, IContact* contact) {
    WCHAR co_data[kTextReadLimitUnits] = {};
    ReadSettingText(settings::COData, co_data);
    if (lstrcmpW(co_data, u"None") == 0) {
        return 1;
    }
    const NumberTag* tag = FindTag(co_data);
    if (tag == nullptr) {
        return 0;
    }
    BSTR number = nullptr;
    if (FAILED((contact->*tag->get)(&number))) {
        SysFreeString(number);
        number = nullptr;
    }
    WCHAR label[kSummaryUnits] = {};
    StringCchPrintfW(label, kSummaryUnits, u"%s: %s", tag->tag, number != nullptr ? number : u"");
    SysFreeString(number);
    SetDlgItemTextW(dialog, IDC_MAIN_OWNER_NUMBER, label);
    return 1;
}

// The chooser offers every tag whose number the contact has, and the stored choice is selected.
void FillChooser(HWND dialog, IContact* contact) {
    HWND combo = GetDlgItem(dialog, IDC_OWNER_NUMBER_TAGS);
    for (const NumberTag& tag : kNumberTags) {
        // Several contacts may carry the owner's address: a tag is offered once all the same.
        if (!ShowNumber(dialog, contact, tag) && FindEntry(combo, tag.tag) == CB_ERR) {
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tag.tag));
        }
    }

    WCHAR co_data[kTextReadLimitUnits] = {};
    ReadSettingText(settings::COData, co_data);
    if (lstrcmpW(co_data, u"H1") == 0 || lstrcmpW(co_data, u"None") == 0) {
        // No choice yet: the home number is the one, stored as made.
        ShowNumber(dialog, contact, kNumberTags[0]);
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        WriteSettingTextBytes(settings::COData, u"H1", kCODataTagBytes);
        return;
    }
    const NumberTag* tag = FindTag(co_data);
    if (tag == nullptr) {
        return;
    }
    ShowNumber(dialog, contact, *tag);
    // Without an entry for the stored tag the selection stays as it is.
    const LRESULT entry = FindEntry(combo, tag->tag);
    if (entry != CB_ERR) {
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    }
}

// The number line follows the chooser's selection.
void RefreshNumber(HWND dialog, IContact* contact) {
    HWND combo = GetDlgItem(dialog, IDC_OWNER_NUMBER_TAGS);
    const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    WCHAR entry[kEntryUnits] = {};
    if (selected == CB_ERR || !ReadEntry(combo, selected, entry)) {
        return;
    }
    const NumberTag* tag = FindTag(entry);
    if (tag != nullptr) {
        ShowNumber(dialog, contact, *tag);
    }
}

// Runs the search over the contacts collection. In summary mode the first matching contact
// decides; the other modes apply every matching contact in turn.
int SearchContacts(IPOutlookItemCollection* items, ContactLookupMode mode, HWND dialog) {
    WCHAR owner_email[kTextReadLimitUnits] = {};
    ReadSettingText(settings::OwnerEmail, owner_email);
    int count = 0;
    items->get_Count(&count);
    for (int index = 1; index <= count; ++index) {
        IDispatch* item = nullptr;
        if (FAILED(items->Item(index, &item)) || item == nullptr) {
            continue;  // a contact that cannot be read is skipped
        }
        IContact* contact = nullptr;
        const HRESULT found =
            item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact));
        item->Release();
        if (FAILED(found) || contact == nullptr) {
            continue;
        }
        // An empty owner address names nobody; contacts without an address would match it.
        const bool match = owner_email[0] != 0 && CarriesEmail(contact, owner_email);
        int summary = -1;
        if (match) {
            switch (mode) {
                case kLookupSummary:
                    summary = ShowSummary(dialog, contact);
                    break;
                case kLookupFill:
                    FillChooser(dialog, contact);
                    break;
                case kLookupRefresh:
                    RefreshNumber(dialog, contact);
                    break;
            }
        }
        contact->Release();
        if (summary >= 0) {
            return summary;
        }
    }
    return count > 0 ? 1 : 0;
}

}  // namespace

BOOL OpenContactStore() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        return FALSE;
    }
    ComStarted = true;
    if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                reinterpret_cast<LPVOID*>(&ContactsApp))) ||
        ContactsApp == nullptr) {
        ContactsApp = nullptr;
        return FALSE;
    }
    if (FAILED(ContactsApp->Logon(0))) {
        return FALSE;
    }
    LoggedOn = true;
    return TRUE;
}

int LookUpOwnerContact(ContactLookupMode mode, HWND dialog) {
    if (ContactsApp == nullptr || !LoggedOn) {
        return 0;
    }
    IFolder* folder = nullptr;
    if (FAILED(ContactsApp->GetDefaultFolder(olFolderContacts, &folder)) || folder == nullptr) {
        return 0;
    }
    IPOutlookItemCollection* items = nullptr;
    int result = 0;
    if (SUCCEEDED(folder->get_Items(&items)) && items != nullptr) {
        result = SearchContacts(items, mode, dialog);
        items->Release();
    }
    folder->Release();
    return result;
}

void CloseContactStore() {
    if (LoggedOn) {
        ContactsApp->Logoff();
        LoggedOn = false;
    }
    if (ContactsApp != nullptr) {
        ContactsApp->Release();
        ContactsApp = nullptr;
    }
    if (ComStarted) {
        CoUninitialize();
        ComStarted = false;
    }
}

// The phone while the device is locked: the cellular line held open to screen inbound calls, the
// owner's numbers taken from the contacts store, and the calls the lock screen places.
#include <cstdlib>

#include "lap_qz.h"
#include "platform/phone.h"
#include "platform/strings.h"
#include "shared/settings_schema.h"

namespace {

constexpr WCHAR kTelephonyAppName[] = u"EXTAPISAMPLE";
constexpr WCHAR kCellularLineName[] = u"Cellular Line";
constexpr DWORD kApiVersion = 0x00020000;  // exactly 2.0
constexpr DWORD kExtVersion = 0x00010000;  // exactly 1.0
constexpr DWORD kCallbackInstance = 1;
constexpr DWORD kPrivileges = LINECALLPRIVILEGE_OWNER | LINECALLPRIVILEGE_MONITOR;
constexpr DWORD kMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;
// The first try at the device capabilities, which tells how much they need.
constexpr DWORD kDevCapsFirstBytes = 292;
// Room for the call information and the caller's number.
constexpr DWORD kCallInfoBytes = sizeof(LINECALLINFO) + 512;

// Longest number taken from a contact or from COData, before cleaning.
constexpr int kNumberSourceChars = 255;

bool NameIs(const LINEDEVCAPS* caps, LPCWSTR expected) {
    if (caps->dwLineNameSize == 0 ||
        caps->dwLineNameOffset + caps->dwLineNameSize > caps->dwUsedSize) {
        return false;
    }
    const auto* name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(caps) +
                                                      caps->dwLineNameOffset);
    int length = static_cast<int>(caps->dwLineNameSize / sizeof(WCHAR));
    while (length > 0 && name[length - 1] == 0) {
        --length;
    }
    return length == lstrlenW(expected) &&
           std::char_traits<WCHAR>::compare(name, expected, length) == 0;
}

// Whether device `device` is the cellular line; its capabilities are read twice, the second
// time in a buffer of the size the first read asked for.
bool IsCellularLine(DWORD device, DWORD apiVersion) {
    auto* caps = static_cast<LINEDEVCAPS*>(std::calloc(1, kDevCapsFirstBytes));
    if (caps == nullptr) {
        return false;
    }
    caps->dwTotalSize = kDevCapsFirstBytes;
    bool found = false;
    if (lineGetDevCaps(LineApp, device, apiVersion, 0, caps) == 0) {
        const DWORD needed = caps->dwNeededSize;
        if (needed > kDevCapsFirstBytes) {
            auto* larger = static_cast<LINEDEVCAPS*>(std::calloc(1, needed));
            std::free(caps);
            caps = larger;
            if (caps != nullptr) {
                caps->dwTotalSize = needed;
                if (lineGetDevCaps(LineApp, device, apiVersion, 0, caps) != 0) {
                    std::free(caps);
                    return false;
                }
            }
        }
        found = caps != nullptr && NameIs(caps, kCellularLineName);
    }
    std::free(caps);
    return found;
}

void ShutDownTelephony() {
    lineShutdown(LineApp);
    LineApp = nullptr;
    Line = nullptr;
}

// Copies `number` into `out` without the characters a person types to make a number readable.
void CleanNumber(LPCWSTR number, bool typed, LPWSTR out, int capacity) {
    int length = 0;
    for (LPCWSTR c = number; *c != 0 && length < capacity - 1; ++c) {
        if (*c == u' ' || *c == u'(' || *c == u')' || *c == u'-' || (typed && *c == u'+')) {
            continue;
        }
        out[length++] = *c;
    }
    out[length] = 0;
}

// The slot of a COData selector; kSlotDirect for a number typed in.
OwnerNumberSlot SlotFor(LPCWSTR selector) {
    struct Tag {
        LPCWSTR text;
        OwnerNumberSlot slot;
    };
    static constexpr Tag kTags[] = {{u"H1", kSlotHome},
                                    {u"H2", kSlotHome2},
                                    {u"W1", kSlotBusiness},
                                    {u"W2", kSlotBusiness2},
                                    {u"A", kSlotAssistant}};
    for (const Tag& tag : kTags) {
        if (lstrcmpW(selector, tag.text) == 0) {
            return tag.slot;
        }
    }
    return kSlotDirect;
}

// The contact's number for a selector slot; null for the typed-in slot or a failed read.
BSTR ContactNumber(IContact* contact, OwnerNumberSlot slot) {
    BSTR number = nullptr;
    HRESULT hr = E_FAIL;
    switch (slot) {
        case kSlotHome:
            hr = contact->get_HomeTelephoneNumber(&number);
            break;
        case kSlotHome2:
            hr = contact->get_Home2TelephoneNumber(&number);
            break;
        case kSlotBusiness:
            hr = contact->get_BusinessTelephoneNumber(&number);
            break;
        case kSlotBusiness2:
            hr = contact->get_Business2TelephoneNumber(&number);
            break;
        case kSlotAssistant:
            hr = contact->get_AssistantTelephoneNumber(&number);
            break;
        default:
            return nullptr;
    }
    if (FAILED(hr)) {
        SysFreeString(number);
        return nullptr;
    }
    return number;
}

// Whether one of the contact's three e-mail addresses is `email` exactly.
bool CarriesEmail(IContact* contact, LPCWSTR email) {
    using Getter = HRESULT (IContact::*)(BSTR*);
    static constexpr Getter kAddresses[] = {
        &IContact::get_Email1Address, &IContact::get_Email2Address, &IContact::get_Email3Address};
    bool match = false;
    for (Getter get : kAddresses) {
        BSTR address = nullptr;
        if (SUCCEEDED((contact->*get)(&address)) && address != nullptr &&
            lstrcmpW(address, email) == 0) {
            match = true;
        }
        SysFreeString(address);
        if (match) {
            break;
        }
    }
    return match;
}

// Takes the owner's number from a matching contact: cleaned into the selector's slot, and
// dialled when asked.
void TakeOwnerNumber(IContact* contact, LPCWSTR selector) {
    const OwnerNumberSlot slot = SlotFor(selector);
    WCHAR cleaned[kNumberSourceChars + 1] = {};
    if (slot == kSlotDirect) {
        CleanNumber(selector, true, cleaned, kNumberSourceChars + 1);
    } else {
        BSTR number = ContactNumber(contact, slot);
        if (number == nullptr) {
            return;  // a contact that cannot be read is skipped
        }
        CleanNumber(number, false, cleaned, kNumberSourceChars + 1);
        SysFreeString(number);
    }
    // A number too long for its slot is not kept there (a cut number would be somebody else's);
    // it is still dialled whole.
    if (lstrlenW(cleaned) <= kOwnerNumberChars) {
        lstrcpynW(OwnerNumbers[slot], cleaned, kOwnerNumberChars + 1);
    } else {
        OwnerNumbers[slot][0] = 0;
    }
    if (DialAfterLookup) {
        DialNumber(cleaned);
    }
}

}  // namespace

// --- The line --------------------------------------------------------------------------------

BOOL OpenLine() {
    DWORD devices = 0;
    DWORD apiVersion = kApiVersion;
    LINEINITIALIZEEXPARAMS params = {};
    params.dwTotalSize = sizeof(params);
    params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
    if (lineInitializeEx(&LineApp, ModuleInstance, LineCallback, kTelephonyAppName, &devices,
                         &apiVersion, &params) != 0) {
        LineApp = nullptr;
        return FALSE;
    }

    // The last device that calls itself the cellular line is the one.
    DWORD cellular = devices;
    DWORD cellularVersion = 0;
    for (DWORD device = 0; device < devices; ++device) {
        DWORD negotiated = 0;
        LINEEXTENSIONID extension = {};
        if (lineNegotiateAPIVersion(LineApp, device, kApiVersion, kApiVersion, &negotiated,
                                    &extension) != 0) {
            continue;
        }
        if (IsCellularLine(device, negotiated)) {
            cellular = device;
            cellularVersion = negotiated;
        }
    }
    if (cellular == devices) {
        ShutDownTelephony();
        return FALSE;
    }

    if (lineOpen(LineApp, cellular, &Line, cellularVersion, 0, kCallbackInstance, kPrivileges,
                 kMediaModes, nullptr) != 0) {
        ShutDownTelephony();
        return FALSE;
    }
    DWORD extVersion = 0;
    if (lineNegotiateExtVersion(LineApp, cellular, cellularVersion, kExtVersion, kExtVersion,
                                &extVersion) != 0) {
        lineClose(Line);
        ShutDownTelephony();
        return FALSE;
    }
    return TRUE;
}

void CloseLine() {
    lineClose(Line);
    ShutDownTelephony();
}

void LineCallback(DWORD device, DWORD message, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (message != LINE_CALLINFO) {
        return;
    }
    const HCALL call = reinterpret_cast<HCALL>(static_cast<UINT_PTR>(device));
    auto* info = static_cast<LINECALLINFO*>(std::calloc(1, kCallInfoBytes));
    if (info == nullptr) {
        return;
    }
    info->dwTotalSize = kCallInfoBytes;
    if (lineGetCallInfo(call, info) != 0) {
        std::free(info);
        return;
    }
    // A withheld number is left alone.
    const bool shown = (info->dwCallerIDFlags & LINECALLPARTYID_ADDRESS) != 0 &&
                       info->dwCallerIDSize != 0 &&
                       info->dwCallerIDOffset + info->dwCallerIDSize <= info->dwUsedSize;
    if (!shown) {
        std::free(info);
        return;
    }
    WCHAR caller[kNumberSourceChars + 1] = {};
    const auto* text = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(info) +
                                                      info->dwCallerIDOffset);
    const int units = static_cast<int>(info->dwCallerIDSize / sizeof(WCHAR));
    for (int i = 0; i < units && i < kNumberSourceChars && text[i] != 0; ++i) {
        caller[i] = text[i];
    }
    std::free(info);

    bool owner = false;
    for (const auto& number : OwnerNumbers) {
        if (lstrcmpW(caller, number) == 0) {
            owner = true;
        }
    }
    if (owner && OwnerCallsFlag == 1) {
        lineAccept(call, nullptr, 0);
    } else {
        lineDrop(call, nullptr, 0);
    }
}

// --- Contacts and calls ----------------------------------------------------------------------

BOOL LookUpOwnerNumber() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        return FALSE;
    }
    bool matched = false;
    if (SUCCEEDED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IPOutlookApp, reinterpret_cast<LPVOID*>(&ContactsApp))) &&
        ContactsApp != nullptr) {
        if (SUCCEEDED(ContactsApp->Logon(0))) {
            IFolder* folder = nullptr;
            IPOutlookItemCollection* items = nullptr;
            if (SUCCEEDED(ContactsApp->GetDefaultFolder(olFolderContacts, &folder)) &&
                folder != nullptr && SUCCEEDED(folder->get_Items(&items)) && items != nullptr) {
                ReadSettingCopy(settings::OwnerEmail, OwnerEmailCopy);
                ReadSettingCopy(settings::COData, CODataCopy);
                int count = 0;
                items->get_Count(&count);
                for (int index = 1; index <= count; ++index) {
                    IDispatch* item = nullptr;
                    if (FAILED(items->Item(index, &item)) || item == nullptr) {
                        continue;
                    }
                    IContact* contact = nullptr;
                    if (SUCCEEDED(item->QueryInterface(IID_IContact,
                                                       reinterpret_cast<void**>(&contact))) &&
                        contact != nullptr) {
                        // An empty OwnerEmail names nobody: contacts without an address do not
                        // match it.
                        if (OwnerEmailCopy[0] != 0 && CarriesEmail(contact, OwnerEmailCopy)) {
                            matched = true;
                            TakeOwnerNumber(contact, CODataCopy);
                        }
                        contact->Release();
                    }
                    item->Release();
                }
            }
            if (items != nullptr) {
                items->Release();
            }
            if (folder != nullptr) {
                folder->Release();
            }
            ContactsApp->Logoff();
        }
        ContactsApp->Release();
    }
    ContactsApp = nullptr;
    CoUninitialize();
    return matched ? TRUE : FALSE;
}

void DialNumber(LPCWSTR number) {
    PHONEMAKECALLINFO call = {};
    call.cbSize = sizeof(call);
    call.dwFlags = PMCF_DEFAULT;
    call.pszDestAddress = number;
    PhoneMakeCall(&call);
}

void CallOwner() {
    DialAfterLookup = 1;
    if (!LookUpOwnerNumber()) {
        ReadSettingCopy(settings::COData, CODataCopy);
        DialNumber(CODataCopy);
    }
    DialAfterLookup = 0;
}

// Class ids as text, the way the registry names them.
#include <cstdio>

#include "platform/inbox.h"

namespace {

// Gives 0 to 15 for a hex digit in either case and -1 for anything else, the terminating zero
// included.
int HexDigit(WCHAR c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads `digits` hex digits at `text`; false at the first other character.
bool ReadHex(LPCOLESTR text, int digits, std::uint64_t* value) {
    std::uint64_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0)
            return false;
        // Each digit shifts the total four bits left: "494c" builds 0x4, 0x49, 0x494, then 0x494C.
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    *value = v;
    return true;
}

}  // namespace

// Writes clsid only after the whole text has parsed, so on any error the caller's value is left as
// it was.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (text == nullptr || clsid == nullptr) {
        return E_INVALIDARG;
    }
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, then the end.
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    if (text[0] != u'{') {
        return CO_E_CLASSSTRING;
    }
    std::uint64_t parts[5] = {};
    int at = 1;
    for (int g = 0; g < 5; ++g) {
        // A string that ends early is never read past its end: its zero fails HexDigit here or
        // fails the separator check below.
        if (!ReadHex(text + at, kGroups[g], &parts[g])) {
            return CO_E_CLASSSTRING;
        }
        at += kGroups[g];
        if (text[at] != (g == 4 ? u'}' : u'-')) {
            return CO_E_CLASSSTRING;
        }
        ++at;
    }
    if (text[at] != 0) {
        return CO_E_CLASSSTRING;
    }
    CLSID id{};
    id.Data1 = static_cast<DWORD>(parts[0]);
    id.Data2 = static_cast<WORD>(parts[1]);
    id.Data3 = static_cast<WORD>(parts[2]);
    id.Data4[0] = static_cast<BYTE>(parts[3] >> 8);
    id.Data4[1] = static_cast<BYTE>(parts[3]);
    // The 12-digit last group fills Data4[2] to Data4[7] from its top byte. For i = 0 the shift is
    // 40, so CC2E91A48115 gives 0xCC first and 0x15 last.
    for (int i = 0; i < 6; ++i) {
        id.Data4[2 + i] = static_cast<BYTE>(parts[4] >> (8 * (5 - i)));
    }
    *clsid = id;
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int size) {
    constexpr int kUnits = 39;
    // 39 is the 38 characters plus the terminator, and the loop below copies all of them.
    if (text == nullptr || size < kUnits) {
        return 0;
    }
    char narrow[kUnits + 1];
    std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    for (int i = 0; i < kUnits; ++i) {
        text[i] = static_cast<WCHAR>(narrow[i]);
    }
    return kUnits;
}

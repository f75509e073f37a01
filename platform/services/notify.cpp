// Notification registrations, kept in the device's registry so that they outlive the program that
// made them and every process of the device sees them:
//
//   HKLM System\Notifications\Events\<program>   one DWORD value per event number ("2", "11")
//   HKLM System\Notifications\Timers             one REG_SZ per program: "YYYY-MM-DDTHH:MM:SS"
//   HKLM System\Notifications\Registry\<name>    Root, SubKey, ValueName, App (REG_SZ) and
//                                                Comparison, Mask, Target (REG_DWORD)
//
// The device's notification service reads them back through platform::notify and starts the
// programs; nothing here starts anything.
#include "platform/host/notify.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/host/strings.h"

namespace {

// Each registration kind has its own key under HKEY_LOCAL_MACHINE. Child appends a program or
// watch name to these paths, and the readers in platform::notify open the same paths, so a change
// to a path has to be made for writers and readers together.
constexpr WCHAR kEventsKey[] = u"System\\Notifications\\Events";
constexpr WCHAR kTimersKey[] = u"System\\Notifications\\Timers";
constexpr WCHAR kRegistryKey[] = u"System\\Notifications\\Registry";

// One Faults value per process, built on first use and replaced whole by SetFaults.
// CeRunAppAtEvent consults its refused_events before it writes anything.
platform::notify::Faults& ProcessFaults() {
    static platform::notify::Faults faults;
    return faults;
}

// An open key that closes itself.
class Key {
  public:
    Key() = default;
    ~Key() {
        if (handle_ != nullptr)
            RegCloseKey(handle_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // Opens the key under HKEY_LOCAL_MACHINE with full access, creating it and any missing
    // parents. Open below asks only for read access, which is all the platform::notify readers
    // need.
    LONG Create(const std::u16string& path) {
        return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &handle_, nullptr);
    }
    LONG Open(const std::u16string& path) {
        return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &handle_);
    }
    HKEY get() const { return handle_; }

    // The view is copied into a string so that c_str supplies a terminator, and the byte count
    // includes that terminator: "HKLM" is stored as 5 characters, 10 bytes.
    LONG SetText(LPCWSTR name, std::u16string_view text) {
        const std::u16string terminated(text);
        return RegSetValueExW(handle_, name, 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(terminated.c_str()),
                              static_cast<DWORD>((terminated.size() + 1) * sizeof(WCHAR)));
    }
    LONG SetNumber(LPCWSTR name, DWORD number) {
        return RegSetValueExW(handle_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                              sizeof(number));
    }
    // Reads into a 256-character buffer. A missing value, a value that is not REG_SZ, or a value
    // too large for the buffer all give an empty text.
    std::u16string Text(LPCWSTR name) const {
        std::u16string text(256, u'\0');
        DWORD type = 0;
        DWORD bytes = static_cast<DWORD>(text.size() * sizeof(WCHAR));
        if (RegQueryValueExW(handle_, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                             &bytes) != ERROR_SUCCESS ||
            type != REG_SZ) {
            return {};
        }
        // bytes now holds the stored size including the terminator. For "HKLM" that is 10 bytes,
        // or 5 characters, and cutting at the first NUL leaves the 4 letters.
        text.resize(bytes / sizeof(WCHAR));
        return text.substr(0, text.find(u'\0'));
    }
    // A missing value, or one of another type, reads as 0. A watch stored without Mask therefore
    // comes back with mask 0.
    DWORD Number(LPCWSTR name) const {
        DWORD number = 0;
        DWORD type = 0;
        DWORD bytes = sizeof(number);
        if (RegQueryValueExW(handle_, name, nullptr, &type, reinterpret_cast<BYTE*>(&number),
                             &bytes) != ERROR_SUCCESS ||
            type != REG_DWORD) {
            return 0;
        }
        return number;
    }
    // Names of the subkeys or of the values, in the registry's order.
    std::vector<std::u16string> SubkeyNames() const {
        std::vector<std::u16string> names;
        WCHAR name[256];
        for (DWORD i = 0;; ++i) {
            // Each call overwrites size with the name's length, without the terminator, so size is
            // reset to the buffer's capacity before every index. That returned length also bounds
            // the string built from name.
            DWORD size = std::size(name);
            // Enumeration stops at the first index that fails, normally with ERROR_NO_MORE_ITEMS
            // past the last subkey, and returns what was gathered. A key with no subkeys gives an
            // empty list.
            if (RegEnumKeyExW(handle_, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                return names;
            }
            names.emplace_back(name, size);
        }
    }
    std::vector<std::u16string> ValueNames() const {
        std::vector<std::u16string> names;
        WCHAR name[256];
        for (DWORD i = 0;; ++i) {
            DWORD size = std::size(name);
            if (RegEnumValueW(handle_, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                return names;
            }
            names.emplace_back(name, size);
        }
    }

  private:
    HKEY handle_ = nullptr;
};

// Names become a single path element through Child, or a value name, so a backslash, which would
// reach a deeper key, is refused. Null and empty names are refused as well.
bool IsPlainName(LPCWSTR name) {
    if (name == nullptr || name[0] == 0)
        return false;
    for (LPCWSTR c = name; *c != 0; ++c) {
        if (*c == u'\\')
            return false;
    }
    return true;
}

std::u16string Child(LPCWSTR parent, std::u16string_view name) {
    return std::u16string(parent) + u"\\" + std::u16string(name);
}

// Fields are zero-padded to the widths ParseTime reads back, so month 3 and hour 7 become "03" and
// "07". The 64 bytes hold even five-digit WORD values.
std::u16string FormatTime(const SYSTEMTIME& t) {
    char text[64];  // room for any WORD in every field
    std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    return platform::Utf8ToUtf16(text);
}

// Accepts the layout FormatTime writes; fewer than six matched fields fails. The day of the week
// and the milliseconds are not stored, and they come back as 0.
bool ParseTime(const std::u16string& text, SYSTEMTIME* t) {
    unsigned year, month, day, hour, minute, second;
    if (std::sscanf(platform::Utf16ToUtf8(text).c_str(), "%4u-%2u-%2uT%2u:%2u:%2u", &year, &month,
                    &day, &hour, &minute, &second) != 6) {
        return false;
    }
    *t = SYSTEMTIME{static_cast<WORD>(year),
                    static_cast<WORD>(month),
                    0,
                    static_cast<WORD>(day),
                    static_cast<WORD>(hour),
                    static_cast<WORD>(minute),
                    static_cast<WORD>(second),
                    0};
    return true;
}

// Only these four roots have a stored name. Any other root makes RegistryNotifyApp refuse the
// request.
std::u16string RootName(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE)
        return u"HKLM";
    if (root == HKEY_CURRENT_USER)
        return u"HKCU";
    if (root == HKEY_CLASSES_ROOT)
        return u"HKCR";
    if (root == HKEY_USERS)
        return u"HKU";
    return {};
}

}  // namespace

// Records that app should start on event by creating Events\<app> and setting a DWORD value named
// after the event number. Event 11 becomes value "11" holding 1; only the value's name carries the
// event.
BOOL CeRunAppAtEvent(LPCWSTR app, LONG event) {
    if (!IsPlainName(app) || event < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (std::ranges::find(ProcessFaults().refused_events, event) !=
        ProcessFaults().refused_events.end()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // NOTIFICATION_EVENT_NONE removes the whole Events\<app> key, dropping every event the program
    // had. A key that was never there counts as success.
    if (event == NOTIFICATION_EVENT_NONE) {
        const LONG result = RegDeleteKeyW(HKEY_LOCAL_MACHINE, Child(kEventsKey, app).c_str());
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    Key key;
    LONG result = key.Create(Child(kEventsKey, app));
    if (result == ERROR_SUCCESS) {
        result = key.SetNumber(platform::Utf8ToUtf16(std::to_string(event)).c_str(), 1);
    }
    if (result == ERROR_SUCCESS) {
        // Flushing commits the key to the device's stored registry before success is reported.
        result = RegFlushKey(key.get());
    }
    // The registry call's own code, ERROR_SUCCESS included, becomes the thread's last error.
    SetLastError(result);
    return result == ERROR_SUCCESS;
}

// One REG_SZ value per program under the Timers key holds the time in FormatTime's layout. A null
// time deletes that value, and deleting a value that is absent counts as success.
BOOL CeRunAppAtTime(LPCWSTR app, const SYSTEMTIME* time) {
    if (!IsPlainName(app)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Key key;
    LONG result = key.Create(kTimersKey);
    if (result == ERROR_SUCCESS) {
        result =
            time == nullptr ? RegDeleteValueW(key.get(), app) : key.SetText(app, FormatTime(*time));
        if (time == nullptr && result == ERROR_FILE_NOT_FOUND) {
            result = ERROR_SUCCESS;
        }
    }
    if (result == ERROR_SUCCESS) {
        result = RegFlushKey(key.get());
    }
    SetLastError(result);
    return result == ERROR_SUCCESS;
}

// Stores the watch under Registry\<name>, overwriting an earlier watch of the same name value by
// value; the window arguments and flags are not stored. Each write runs only if the one before it
// succeeded, so the first failure skips the rest and the call returns E_FAIL.
HRESULT RegistryNotifyApp(HKEY root, LPCWSTR sub_key, LPCWSTR value_name, LPCWSTR name, LPCWSTR app,
                          LPCWSTR /*window_class*/, LPCWSTR /*window_name*/, UINT /*message*/,
                          DWORD /*flags*/, NOTIFICATIONCONDITION* condition) {
    if (RootName(root).empty() || !IsPlainName(name) || !IsPlainName(app) || condition == nullptr) {
        return E_INVALIDARG;
    }
    Key key;
    LONG result = key.Create(Child(kRegistryKey, name));
    // A null sub_key or value_name is stored as empty text rather than refused.
    const auto text = [](LPCWSTR s) { return std::u16string_view(s == nullptr ? u"" : s); };
    if (result == ERROR_SUCCESS)
        result = key.SetText(u"Root", RootName(root));
    if (result == ERROR_SUCCESS)
        result = key.SetText(u"SubKey", text(sub_key));
    if (result == ERROR_SUCCESS)
        result = key.SetText(u"ValueName", text(value_name));
    if (result == ERROR_SUCCESS)
        result = key.SetText(u"App", app);
    if (result == ERROR_SUCCESS)
        result = key.SetNumber(u"Comparison", condition->ctComparisonType);
    if (result == ERROR_SUCCESS)
        result = key.SetNumber(u"Mask", condition->dwMask);
    if (result == ERROR_SUCCESS)
        result = key.SetNumber(u"Target", condition->TargetValue);
    if (result == ERROR_SUCCESS)
        result = RegFlushKey(key.get());
    return result == ERROR_SUCCESS ? S_OK : E_FAIL;
}

// Deletes the watch's key. A name with no stored watch gives E_FAIL, unlike the event and timer
// removals, which treat a missing entry as success.
HRESULT RegistryStopNotification(LPCWSTR name) {
    if (!IsPlainName(name)) {
        return E_INVALIDARG;
    }
    const LONG result = RegDeleteKeyW(HKEY_LOCAL_MACHINE, Child(kRegistryKey, name).c_str());
    return result == ERROR_SUCCESS ? S_OK : E_FAIL;
}

namespace platform::notify {

// Walks every program key under Events and turns each value name that is a whole decimal number
// into one registration. A program key that cannot be opened is skipped, and a missing Events key
// gives an empty list.
std::vector<EventRegistration> EventRegistrations() {
    std::vector<EventRegistration> registrations;
    Key events;
    if (events.Open(kEventsKey) != ERROR_SUCCESS) {
        return registrations;
    }
    for (const std::u16string& app : events.SubkeyNames()) {
        Key key;
        if (key.Open(Child(kEventsKey, app)) != ERROR_SUCCESS)
            continue;
        for (const std::u16string& value : key.ValueNames()) {
            const std::string number = Utf16ToUtf8(value);
            char* end = nullptr;
            const long event = std::strtol(number.c_str(), &end, 10);
            // strtol stops at the first non-digit, so end must reach the terminator for the whole
            // name to count as a number: "11" gives 11, while "11a" and "x" are skipped. The empty
            // check is needed because for "" end already points at the terminator.
            if (!number.empty() && *end == '\0') {
                registrations.push_back({app, static_cast<LONG>(event)});
            }
        }
    }
    return registrations;
}

std::vector<TimedRegistration> TimedRegistrations() {
    std::vector<TimedRegistration> registrations;
    Key timers;
    if (timers.Open(kTimersKey) != ERROR_SUCCESS) {
        return registrations;
    }
    // Each value name is a program. Values whose text does not parse as a time are skipped.
    for (const std::u16string& app : timers.ValueNames()) {
        SYSTEMTIME at{};
        if (ParseTime(timers.Text(app.c_str()), &at)) {
            registrations.push_back({app, at});
        }
    }
    return registrations;
}

// Fields missing from a watch key read as empty text or 0 through Text and Number, so a partly
// written watch is still returned.
std::vector<RegistryWatch> RegistryWatches() {
    std::vector<RegistryWatch> watches;
    Key all;
    if (all.Open(kRegistryKey) != ERROR_SUCCESS) {
        return watches;
    }
    for (const std::u16string& name : all.SubkeyNames()) {
        Key key;
        if (key.Open(Child(kRegistryKey, name)) != ERROR_SUCCESS)
            continue;
        watches.push_back(RegistryWatch{
            name,
            key.Text(u"Root"),
            key.Text(u"SubKey"),
            key.Text(u"ValueName"),
            key.Text(u"App"),
            NOTIFICATIONCONDITION{static_cast<REG_COMPARISONTYPE>(key.Number(u"Comparison")),
                                  key.Number(u"Mask"), key.Number(u"Target")},
        });
    }
    return watches;
}

// Both sides are masked before they are compared. With mask 0xFF, value 0x1234 and target 0x34
// both become 0x34, so REG_CT_EQUAL holds. An absent value fails every comparison,
// REG_CT_ANYCHANGE included, and an unknown comparison type fails too.
bool ConditionMet(const NOTIFICATIONCONDITION& condition, std::optional<DWORD> value) {
    if (!value) {
        return false;
    }
    const DWORD masked = *value & condition.dwMask;
    const DWORD target = condition.TargetValue & condition.dwMask;
    switch (condition.ctComparisonType) {
        case REG_CT_ANYCHANGE:
            return true;
        case REG_CT_EQUAL:
            return masked == target;
        case REG_CT_NOT_EQUAL:
            return masked != target;
        case REG_CT_GREATER:
            return masked > target;
        case REG_CT_GREATER_OR_EQUAL:
            return masked >= target;
        case REG_CT_LESS:
            return masked < target;
        case REG_CT_LESS_OR_EQUAL:
            return masked <= target;
    }
    return false;
}

// Replaces the whole process-wide Faults value, which every thread's later calls then see.
void SetFaults(const Faults& faults) {
    ProcessFaults() = faults;
}

}  // namespace platform::notify

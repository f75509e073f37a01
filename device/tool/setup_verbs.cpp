#include "setup_verbs.h"

#include <iostream>
#include <optional>
#include <vector>

#include "device_state.h"
#include "installer.h"
#include "platform/host/device_root.h"
#include "platform/lass.h"
#include "platform/host/notify.h"
#include "platform/host/phone.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"
#include "tarvel/first_run_store.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"

namespace handheld {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kEventTrigger[] = u"Zadedodu.exe";
constexpr char16_t kWirelessNotification[] = u"WirelessModeoff";
// The events the main settings dialog registers the event-trigger program for, in its order.
constexpr LONG kTriggerEvents[] = {NOTIFICATION_EVENT_SYNC_END, NOTIFICATION_EVENT_NET_DISCONNECT,
                                   NOTIFICATION_EVENT_DEVICE_CHANGE,
                                   NOTIFICATION_EVENT_RS232_DETECTED, NOTIFICATION_EVENT_WAKEUP};
// The longest number the first-run device page reads from the line (its 15-character buffer), and
// the part it keeps on most networks.
constexpr std::size_t kPhoneMaxChars = 14;
constexpr std::size_t kPhoneKeptChars = 10;

int Usage(std::string_view line) {
    std::cerr << "usage: handheld [--root DIR] " << line << "\n";
    return kExitUsage;
}

int Failed(std::string_view verb, const std::string& message) {
    std::cerr << "handheld " << verb << ": " << message << "\n";
    return kExitFailed;
}

// The owner page's address test: one at-sign, and a full stop somewhere after it.
bool IsEmailAddress(std::u16string_view email) {
    const auto at = email.find(u'@');
    return at != std::u16string_view::npos &&
           email.find(u'@', at + 1) == std::u16string_view::npos &&
           email.find(u'.', at + 1) != std::u16string_view::npos;
}

bool IsPhoneNumber(std::u16string_view number) {
    if (number.empty() || number.size() > kPhoneMaxChars) {
        return false;
    }
    for (std::size_t i = 0; i < number.size(); ++i) {
        const bool digit = number[i] >= u'0' && number[i] <= u'9';
        if (!digit && !(i == 0 && number[i] == u'+')) {
            return false;
        }
    }
    return true;
}

std::u16string ReadMachineText(LPCWSTR key, LPCWSTR name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return {};
    }
    WCHAR text[kTextReadLimitUnits] = {};
    DWORD bytes = sizeof(text) - sizeof(WCHAR);
    DWORD type = 0;
    const LONG rc =
        RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : std::u16string();
}

// The number as the first-run device page stores it: its last 10 characters, except on the two
// networks whose numbers are kept whole.
std::u16string StoredPhoneNumber(std::u16string number) {
    const std::u16string operator_name = ReadMachineText(kPhoneStateKey, kCurrentOperatorName);
    if (operator_name != u"Vodafone" && operator_name != u"MobileOne" &&
        number.size() > kPhoneKeptChars) {
        number = number.substr(number.size() - kPhoneKeptChars);
    }
    return number;
}

bool Provisioned() {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTarvelKey, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(handle);
    return true;
}

}  // namespace

int RunInstall(Args args) {
    fs::path source = HANDHELD_PROGRAM_DIR;
    if (args.size() == 2 && args[0] == "--from") {
        source = args[1];
    } else if (!args.empty()) {
        return Usage(kInstallUsage);
    }
    auto outcome = daemon::InstallSuite(source);
    if (!outcome) {
        return Failed("install", outcome.error());
    }
    std::cout << outcome->message << (outcome->hooks ? "" : " (no setup library: no hooks)")
              << "\n";
    return outcome->done ? kExitOk : kExitFailed;
}

int RunUninstall(Args args) {
    if (!args.empty()) {
        return Usage(kUninstallUsage);
    }
    auto outcome = daemon::UninstallSuite();
    if (!outcome) {
        return Failed("uninstall", outcome.error());
    }
    std::cout << outcome->message << (outcome->hooks ? "" : " (no setup library: no hooks)")
              << "\n";
    return outcome->done ? kExitOk : kExitFailed;
}

int RunProvision(Args args) {
    std::optional<std::string> password, name, email, phone;
    bool force = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--force") {
            force = true;
            continue;
        }
        std::optional<std::string>* target = word == "--password"      ? &password
                                             : word == "--owner-name"  ? &name
                                             : word == "--owner-email" ? &email
                                             : word == "--phone"       ? &phone
                                                                       : nullptr;
        if (target == nullptr || i + 1 >= args.size() || target->has_value()) {
            return Usage(kProvisionUsage);
        }
        *target = args[++i];
    }
    if (!password || !name || !email) {
        return Usage(kProvisionUsage);
    }
    const std::u16string password16 = platform::Utf8ToUtf16(*password);
    const std::u16string name16 = platform::Utf8ToUtf16(*name);
    const std::u16string email16 = platform::Utf8ToUtf16(*email);
    const std::u16string phone16 = platform::Utf8ToUtf16(phone.value_or(""));
    const auto has_nul = [](std::u16string_view text) {
        return text.find(u'\0') != std::u16string_view::npos;
    };
    if (password16.empty() || password16.size() > kPasswordMaxChars || has_nul(password16)) {
        return Failed("provision", "the password must have 1 to " +
                                       std::to_string(kPasswordMaxChars) + " characters");
    }
    if (name16.empty() || name16.size() > static_cast<std::size_t>(settings::OwnerName.maxChars) ||
        has_nul(name16)) {
        return Failed("provision", "the owner name must have 1 to " +
                                       std::to_string(settings::OwnerName.maxChars) +
                                       " characters");
    }
    if (email16.size() > static_cast<std::size_t>(settings::OwnerEmail.maxChars) ||
        !IsEmailAddress(email16) || has_nul(email16)) {
        return Failed("provision", "the e-mail address must be name@domain.tld, at most " +
                                       std::to_string(settings::OwnerEmail.maxChars) +
                                       " characters");
    }
    if (phone && !IsPhoneNumber(phone16)) {
        return Failed("provision",
                      "the phone number must be digits (a leading + allowed), at "
                      "most " +
                          std::to_string(kPhoneMaxChars));
    }
    if (auto hive = platform::registry::CheckHive(); !hive) {
        return Failed("provision", hive.error());
    }
    if (Provisioned() && !force) {
        return Failed("provision", "the device in " + platform::DeviceRoot().string() +
                                       " is already set up (--force writes every first-run "
                                       "default again, the lock record and password included)");
    }

    WCHAR match_id[kMatchIdChars + 1] = {};
    if (!BuildMatchId(password16.c_str(), match_id, kMatchIdChars + 1)) {
        return Failed("provision", "cannot encode the password");
    }
    daemon::ApplyFactoryDefaults();
    // Without --phone, the line's own number, as the device page reads it.
    std::u16string number = phone16;
    if (!phone) {
        number = platform::phone::OwnNumber().value_or(u"").substr(0, kPhoneMaxChars);
    }
    const std::u16string stored_phone = StoredPhoneNumber(number);
    WriteFirstRunDefaults(name16.c_str(), email16.c_str(), stored_phone.c_str(), match_id);
    LASSReloadConfig();

    // What the main settings dialog registers each time it opens.
    std::vector<LONG> failed;
    for (LONG event : kTriggerEvents) {
        if (!CeRunAppAtEvent(kEventTrigger, event)) {
            failed.push_back(event);
        }
    }
    NOTIFICATIONCONDITION condition{REG_CT_EQUAL, 0xFFFFFFFF, 0};
    const HRESULT watch =
        RegistryNotifyApp(HKEY_LOCAL_MACHINE, kPhoneStateKey, kCellularSystemAvailable,
                          kWirelessNotification, kEventTrigger, nullptr, nullptr, 0, 0, &condition);
    if (!failed.empty() || FAILED(watch)) {
        return Failed("provision",
                      "the settings are written, but Zadedodu.exe could not be "
                      "registered for every event");
    }
    std::cout << "provisioned " << platform::DeviceRoot().string() << ": owner " << *name << " <"
              << *email << ">, phone \"" << platform::Utf16ToUtf8(stored_phone)
              << "\", Zadedodu.exe registered for events 2 6 7 9 11 and \"WirelessModeoff\"\n";
    return kExitOk;
}

}  // namespace handheld

// The acknowledgements of a remote lock: SMS answers to the phone that asked for the lock.
//
// VerifyUser calls SendLockAcknowledgement just before the lock screen of a remote lock opens,
// and SendUnlockAcknowledgement once that lock screen has closed on the right password (not when
// it could not be shown). Both go to the number the SMS rule client left in
// SmsIncomingPhoneNumber, as eight key=value lines:
//
//   [DADUVARE] / AXN=<action> / WID=<installation> / TEL=<own number> / EML=<owner e-mail> /
//   ONT=<MMDDYYYYhhmm> / TYP=User / REM=
//
// The installation identifier (WID) is five characters kept under General as "WID". The plugin
// makes it the first time an acknowledgement needs it, from the device clock and the process, and
// every later acknowledgement reads it back, so it stays the same across reboots and locks. It
// goes with the rest of the suite's store when the suite is removed, so a new installation gets a
// new identifier.
//
// Values longer than their fields are cut to them when read. A message can still pass the 127
// characters of the message buffer (a long action, number and e-mail address together); the
// e-mail address is then shortened, so that every line, the time stamp above all, arrives whole.
#include "lap_qz.h"
#include "shared/audit_line.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "platform/sms.h"
#include "platform/strings.h"
#include "platform/time.h"

namespace {

// Kept under General beside the values the acknowledgements send; 5 characters and the
// terminator.
constexpr SettingValue kInstallationIdValue = {kGeneralKey, u"WID", REG_SZ, 12,
                                               12,          u"",    0,      kInstallationIdChars};

constexpr WCHAR kLockAckHead[] = u"[DADUVARE]\nAXN=";
constexpr WCHAR kUnlockAction[] = u"UNLOCK|";

constexpr int kStampChars = 12;

// The digits and capitals an identifier is made of.
constexpr WCHAR kIdAlphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kIdAlphabetSize = 36;

// A new identifier: a mix of the device clock, the process and the tick count, so that two
// installations made at different moments, or by different processes, differ.
void MakeInstallationId(LPWSTR id) {
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME clock{};
    SystemTimeToFileTime(&now, &clock);
    std::uint64_t seed = (std::uint64_t{clock.dwHighDateTime} << 32) | clock.dwLowDateTime;
    seed ^= static_cast<std::uint64_t>(GetCurrentProcessId()) << 32;
    seed ^= static_cast<std::uint64_t>(GetTickCount()) * 0x9E3779B97F4A7C15ull;
    // splitmix64: spreads nearby clocks over the whole range.
    seed += 0x9E3779B97F4A7C15ull;
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ull;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBull;
    seed ^= seed >> 31;
    for (int i = 0; i < kInstallationIdChars; ++i) {
        id[i] = kIdAlphabet[seed % kIdAlphabetSize];
        seed /= kIdAlphabetSize;
    }
    id[kInstallationIdChars] = 0;
}

int TwelveHourOf(int hour) {
    if (hour == 0) {
        return 12;
    }
    return hour > 12 ? hour - 12 : hour;
}

// Sends `text` to `destination` through the text provider; whether the message went, for the log
// only: the lock goes on whatever the SMS services answer.
bool SendSms(LPCWSTR destination, LPCWSTR text) {
    SMS_HANDLE sms = nullptr;
    if (FAILED(SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_SEND, &sms, nullptr))) {
        return false;
    }

    SMS_ADDRESS address = {};
    address.smsatAddressType = SMSAT_INTERNATIONAL;
    lstrcpynW(address.ptsAddress, destination, static_cast<int>(SMS_MAX_ADDRESS_LENGTH));

    TEXT_PROVIDER_SPECIFIC_DATA provider = {};
    provider.dwMessageOptions = PS_MESSAGE_OPTION_NONE;
    provider.psMessageClass = PS_MESSAGE_CLASS1;
    provider.psReplaceOption = PSRO_NONE;
    provider.dwHeaderDataSize = 0;

    SMS_MESSAGE_ID id = 0;
    const HRESULT sent =
        SmsSendMessage(sms, nullptr, &address, nullptr, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(lstrlenW(text) * sizeof(WCHAR)),
                       reinterpret_cast<const BYTE*>(&provider), sizeof(provider), SMSDE_OPTIMAL,
                       SMS_OPTION_DELIVERY_NONE, &id);

    const HRESULT closed = SmsClose(sms);
    DEBUGCHK_AT(SUCCEEDED(closed), u"lap_qz", 3222);
    return SUCCEEDED(sent);
}

void SendAcknowledgement(LPCWSTR action) {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    WCHAR stamp[kStampChars + 1] = {};
    FormatAckStamp(now, stamp, kStampChars + 1);
    BuildAcknowledgement(action, stamp, OutgoingSms, kOutgoingSmsChars + 1);
    if (SendSms(SmsDestinationCopy, OutgoingSms)) {
        AuditLine(u"lap_qz: acknowledgement %s sent to %s", action, SmsDestinationCopy);
    } else {
        AuditLine(u"lap_qz: acknowledgement %s to %s could not be sent", action,
                  SmsDestinationCopy);
    }
}

}  // namespace

void ReadInstallationId(LPWSTR id, int capacity) {
    WCHAR stored[kInstallationIdChars + 1] = {};
    // A longer value someone stored is cut to the identifier's width, and still used.
    const LONG read = ReadSettingText(kInstallationIdValue, stored);
    if ((read != ERROR_SUCCESS && read != ERROR_INSUFFICIENT_BUFFER) || stored[0] == 0) {
        MakeInstallationId(stored);
        // An identifier that cannot be kept would change from one message to the next: better
        // none at all.
        WCHAR check[kInstallationIdChars + 1] = {};
        if (WriteSettingText(kInstallationIdValue, stored) != ERROR_SUCCESS ||
            ReadSettingText(kInstallationIdValue, check) != ERROR_SUCCESS ||
            lstrcmpW(check, stored) != 0) {
            stored[0] = 0;
        }
    }
    lstrcpynW(id, stored, capacity);
}

void FormatAckStamp(const SYSTEMTIME& time, LPWSTR stamp, int capacity) {
    StringCchPrintfW(stamp, capacity, u"%02d%02d%04d%02d%02d", time.wMonth % 100, time.wDay % 100,
                     time.wYear % 10000, TwelveHourOf(time.wHour % 24), time.wMinute % 100);
}

void BuildAcknowledgement(LPCWSTR action, LPCWSTR stamp, LPWSTR text, int capacity) {
    // Everything but the e-mail address, to learn how much room the address has.
    WCHAR probe[kOutgoingSmsChars * 2] = {};
    StringCchPrintfW(probe, kOutgoingSmsChars * 2,
                     u"%s%s\nWID=%s\nTEL=%s\nEML=\nONT=%s\nTYP=User\nREM=", kLockAckHead, action,
                     InstallationId, PhoneNumberCopy, stamp);
    const int room = kOutgoingSmsChars - lstrlenW(probe);
    WCHAR email[kOwnerEmailChars + 1] = {};
    if (room > 0) {
        lstrcpynW(email, AckEmailCopy,
                  room + 1 < kOwnerEmailChars + 1 ? room + 1 : kOwnerEmailChars + 1);
    }
    StringCchPrintfW(text, capacity, u"%s%s\nWID=%s\nTEL=%s\nEML=%s\nONT=%s\nTYP=User\nREM=",
                     kLockAckHead, action, InstallationId, PhoneNumberCopy, email, stamp);
}

void SendLockAcknowledgement() {
    ReadSettingCopy(settings::SmsIncomingPhoneNumber, SmsDestinationCopy);
    ReadSettingCopy(settings::PhoneNumber, PhoneNumberCopy);
    ReadSettingCopy(settings::OwnerEmail, AckEmailCopy);
    ReadSettingCopy(settings::AXN, AxnCopy);
    ReadInstallationId(InstallationId, kInstallationIdChars + 1);
    SendAcknowledgement(AxnCopy);
}

void SendUnlockAcknowledgement() {
    WCHAR action[sizeof(kUnlockAction) / sizeof(WCHAR) + kFailedAttemptsTextChars] = {};
    StringCchPrintfW(action, sizeof(action) / sizeof(WCHAR), u"%s%s", kUnlockAction,
                     FailedAttemptsText);
    SendAcknowledgement(action);
}

/*
 * Decides what one incoming message does. ParseRemoteRequest reads it using the filter words from
 * the settings store. HandleMessage then refuses KILL, any request while remote lock is off, any
 * form RLData does not admit and any over-long sender. After that it checks the password: against
 * the stored password for cleartext, or through CheckSecure for a secure request. CheckSecure
 * tests the time window, then the last accepted stamp, then the MAC under a key derived from the
 * stored password, and finally records the new stamp. Only when every check passes are the sender,
 * action word, note and lock record written and the lock thread started.
 */
#include "remote_request.h"

#include <sodium.h>

#include <string>

#include "debug_text.h"
#include "lock_worker.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "request_parser.h"
#include "shared/lock_request.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"

namespace sms_qz {
namespace {

// Every line names the sender; the callers in this file pass only a reason, never the password.
void Log(std::u16string_view from, const std::string& text) {
    DebugLine("sms_qz: message from " + ToUtf8(from) + ": " + text);
}

// A filter word as the configuration pages show it: the default while none is stored; a value
// too long for its buffer matches nothing.
std::u16string FilterWord(const SettingValue& value) {
    constexpr int kUnits = settings::RLMLockFilter.maxChars + 1;
    WCHAR buffer[kUnits] = {};
    const LONG rc = ReadSettingText(value, buffer, kUnits);
    if (rc == ERROR_FILE_NOT_FOUND) {
        return kDefaultRemoteFilter;
    }
    // Any other read failure gives the empty word, which ParseRemoteRequest treats as matching
    // nothing.
    return rc == ERROR_SUCCESS ? std::u16string(buffer) : std::u16string();
}

struct AdmittedForms {
    bool cleartext = false;
    bool secure = false;
    std::string setting;  // for the log
};

// RLData as the Remote Lock Settings page shows it: anything but "One" and "Two" reads as
// "SMS: Secure only".
AdmittedForms Admitted() {
    WCHAR rlData[8] = {};
    const LONG rc = ReadSettingText(settings::RLData, rlData);
    const std::u16string value = rc == ERROR_SUCCESS ? std::u16string(rlData) : u"";
    AdmittedForms forms;
    forms.setting = rc == ERROR_SUCCESS ? "\"" + ToUtf8(value) + "\"" : "missing";
    // Three outcomes. CleartextOnly admits cleartext only, and SecureAndClear admits both. Any
    // other value, a missing one included, admits secure only, because secure is the negation of
    // cleartext except for SecureAndClear.
    forms.cleartext = value == kRemoteLockCleartextOnly || value == kRemoteLockSecureAndClear;
    forms.secure = !forms.cleartext || value == kRemoteLockSecureAndClear;
    return forms;
}

// Returns -1 for missing, empty or non-digit text. A parsed stamp is never negative, so any such
// stamp then passes the replay check.
std::int64_t LastSecureStamp() {
    WCHAR text[24] = {};
    if (ReadRegistryText(HKEY_LOCAL_MACHINE, kSecureStateKey, kLastSecureStampValue, text, 24) !=
        ERROR_SUCCESS) {
        return -1;
    }
    std::int64_t stamp = 0;
    for (const WCHAR* c = text; *c != 0; ++c) {
        // The bound is tested before multiplying: 99999999999999 has 14 digits, so the largest
        // value reached has 15, far inside int64.
        if (*c < u'0' || *c > u'9' || stamp > 99999999999999) {
            return -1;  // damaged: only the time window guards until the next accepted stamp
        }
        stamp = stamp * 10 + (*c - u'0');
    }
    return text[0] == 0 ? -1 : stamp;
}

bool StoreSecureStamp(std::int64_t stamp) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSecureStateKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The stamp is stored as decimal text so LastSecureStamp can read it back. The size is in
    // bytes and counts the terminator: 1700000000 has 10 digits, so 22 bytes.
    const std::string digits = std::to_string(stamp);
    const std::u16string text(digits.begin(), digits.end());
    const LONG rc = SetTextAndFlush(key, kLastSecureStampValue, text.c_str(),
                                    static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// The secure checks, cheapest first. Empty when the request is good.
std::string CheckSecure(const SecureRequest& request, std::int64_t received_ms) {
    // Window example: with now = 1000 s, stamps 400 through 1600 pass and 1601 is refused.
    const std::int64_t now = received_ms / 1000;
    if (request.stamp < now - kSecureWindowSeconds || request.stamp > now + kSecureWindowSeconds) {
        return "refused: the time stamp " + std::to_string(request.stamp) + " is more than " +
               std::to_string(kSecureWindowSeconds) + " seconds from the device clock (" +
               std::to_string(now) + ")";
    }
    // The replay check runs after the window, so a far-off stamp is refused without a registry
    // read. The stamp must be strictly greater, so the same message sent twice is refused the
    // second time.
    const std::int64_t last = LastSecureStamp();
    if (request.stamp <= last) {
        return "refused: replayed (time stamp " + std::to_string(request.stamp) +
               " is not after the last accepted " + std::to_string(last) + ")";
    }
    WCHAR stored[kMatchIdBufferUnits] = {};
    WCHAR password[kPasswordMaxChars + 1] = {};
    ReadSettingText(settings::MatchID, stored);
    if (!DecodeMatchId(stored, kMatchIdBufferUnits, password, kPasswordMaxChars + 1)) {
        return "refused: no password is stored";
    }
    // The key derivation is the costliest step, so it runs only after the window, replay and
    // stored-password checks.
    auto key = DeriveRequestKey(password);
    // The password is zeroed before the key result is even checked, so it is cleared on both
    // paths; the key is zeroed right after the comparison.
    sodium_memzero(password, sizeof password);
    if (!key) {
        return "refused: " + key.error();
    }
    const bool good = MacMatches(*key, request);
    sodium_memzero(key->data(), key->size());
    if (!good) {
        return "refused: the code does not match (wrong password or altered message)";
    }
    // The stamp is recorded only after the MAC matches, so a message with a wrong code cannot
    // advance the last stamp. If recording fails, the request is refused rather than left
    // replayable.
    if (!StoreSecureStamp(request.stamp)) {
        return "refused: the time stamp cannot be recorded, so a replay could not be told apart";
    }
    return {};
}

// The note cut to what the lock screen holds, never between the halves of a surrogate pair.
std::u16string FittedNote(std::u16string note, std::u16string_view from) {
    if (note.size() <= static_cast<std::size_t>(kSmsNoteMaxChars)) {
        return note;
    }
    std::size_t keep = kSmsNoteMaxChars;
    // If the last kept unit is a high surrogate (0xD800–0xDBFF), its low half would be cut off, so
    // one unit fewer is kept. With a limit of N, such a note keeps N-1 units.
    if (note[keep - 1] >= 0xD800 && note[keep - 1] <= 0xDBFF) {
        --keep;
    }
    Log(from, "the note has " + std::to_string(note.size()) + " characters; the first " +
                  std::to_string(keep) + " are kept");
    note.resize(keep);
    return note;
}

}  // namespace

bool HandleMessage(std::u16string_view from, std::u16string_view text, std::int64_t received_ms) {
    const ParsedMessage parsed = ParseRemoteRequest(text, FilterWord(settings::RLMLockFilter),
                                                    FilterWord(settings::RLMNoteFilter));
    switch (parsed.kind) {
        case MessageKind::NotARequest:
            Log(from, "not a remote request (" + parsed.why + ")");
            return false;
        case MessageKind::Malformed:
            Log(from, "refused: malformed request (" + parsed.why + ")");
            return false;
        case MessageKind::Cleartext:
        case MessageKind::Secure:
            break;
    }
    const bool secure = parsed.kind == MessageKind::Secure;
    const std::string form = secure ? "secure" : "cleartext";
    const std::string type = ToUtf8(TypeWord(parsed.type));
    // KILL is refused before any setting is read, so it is logged the same way whether remote lock
    // is on or off.
    if (parsed.type == RequestType::Kill) {
        Log(from, "refused: " + form + " KILL request (not supported)");
        return false;
    }
    if (!SettingIsYes(settings::RemoteLock)) {
        Log(from, "refused: " + form + " " + type + " request while remote lock is off");
        return false;
    }
    const AdmittedForms admitted = Admitted();
    if (secure ? !admitted.secure : !admitted.cleartext) {
        Log(from,
            "refused: " + form + " requests are not accepted (RLData " + admitted.setting + ")");
        return false;
    }
    // The sender is written to the settings store below. A number longer than kSmsSenderMaxChars
    // is refused rather than cut.
    if (from.size() > static_cast<std::size_t>(kSmsSenderMaxChars)) {
        Log(from, "refused: the sender's number is longer than " +
                      std::to_string(kSmsSenderMaxChars) + " characters");
        return false;
    }
    if (secure) {
        if (std::string why = CheckSecure(parsed.secure, received_ms); !why.empty()) {
            Log(from, why);
            return false;
        }
    } else if (!MatchesStoredPassword(std::u16string(parsed.password).c_str())) {
        Log(from, "refused: wrong password in a cleartext " + type + " request");
        return false;
    }

    const std::u16string sender(from);
    // Writes happen only here, after every check, in this order: sender, action word, the fitted
    // note of a NOTE, then the lock record. The thread is started last.
    WriteSettingText(settings::SmsIncomingPhoneNumber, sender.c_str());
    WriteSettingText(settings::AXN, std::u16string(TypeWord(parsed.type)).c_str());
    if (parsed.type == RequestType::Note) {
        WriteSettingText(settings::RLMNoteData1, FittedNote(parsed.note, from).c_str());
    }
    WriteLockRecord(kReasonRemoteLock);
    Log(from, "accepted " + form + " " + type + " request");
    // Returns without waiting for the platform call, which runs on the worker thread; true tells
    // the caller the message is claimed.
    StartRemoteLock();
    return true;
}

}  // namespace sms_qz

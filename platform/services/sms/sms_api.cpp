// SmsOpen/SmsSendMessage/SmsClose: handles of this process, messages into the device's outbox.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "outbox.h"
#include "platform/host/device_log.h"
#include "platform/host/sms.h"
#include "platform/host/strings.h"

namespace {

// SMS handles are small numbers of this process's own, never pointers, so that a stale or
// made-up handle is refused.
constexpr UINT_PTR kFirstHandle = 0x5300;

// Process-wide state shared by every handle. The mutex guards the set of open handles, the next
// value to hand out and the injected faults.
struct State {
    std::mutex mutex;
    std::set<UINT_PTR> open;
    UINT_PTR next = kFirstHandle;
    platform::sms::Faults faults;
};

// A function-local static is built on first use, and C++ makes that initialisation safe when
// several threads get there at once.
State& state() {
    static State s;
    return s;
}

// The text before the terminator, or nullopt when none comes within the address field.
std::optional<std::u16string> AddressText(const SMS_ADDRESS& address) {
    const WCHAR* begin = address.ptsAddress;
    const WCHAR* end = begin + SMS_MAX_ADDRESS_LENGTH;
    const WCHAR* terminator = std::find(begin, end, u'\0');
    if (terminator == end) {
        return std::nullopt;
    }
    return std::u16string(begin, terminator);
}

// Any value above SMSAT_ABBREVIATED is refused; this check applies to both the destination and the
// service centre.
bool KnownAddressType(SMS_ADDRESS_TYPE type) {
    return type <= SMSAT_ABBREVIATED;
}

// The part of TEXT_PROVIDER_SPECIFIC_DATA that every version of the structure has.
constexpr DWORD kTextProviderDataBase =
    offsetof(TEXT_PROVIDER_SPECIFIC_DATA, fMessageContainsEMSHeaders);
// A message option bit outside these three makes SmsSendMessage refuse the provider data.
constexpr DWORD kKnownMessageOptions =
    PS_MESSAGE_OPTION_REPLYPATH | PS_MESSAGE_OPTION_STATUSREPORT | PS_MESSAGE_OPTION_DISCARD;

}  // namespace

// Checks the arguments first, then the protocol, then the mode. Only after that does it take the
// lock, so a refused call never touches the handle or the event.
HRESULT SmsOpen(LPCWSTR protocol, DWORD modes, SMS_HANDLE* handle, HANDLE* message_available) {
    if (protocol == nullptr || handle == nullptr || modes == 0 ||
        (modes & ~(SMS_MODE_SEND | SMS_MODE_RECEIVE)) != 0) {
        return E_INVALIDARG;
    }
    // lstrcmpW is case-sensitive, so a lower-case spelling of the protocol name is refused.
    if (lstrcmpW(protocol, SMS_MSGTYPE_TEXT) != 0) {
        return SMS_E_INVALIDPROTOCOL;
    }
    if ((modes & SMS_MODE_RECEIVE) != 0) {
        // Incoming messages reach the device's rule clients, not readers of this API.
        return E_NOTIMPL;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    // An injected open fault is returned before any value is taken, so a failed open consumes no
    // handle and leaves *handle unchanged.
    if (FAILED(s.faults.open)) {
        return s.faults.open;
    }
    const UINT_PTR value = s.next;
    // Values step by 4 and are never reused: the first open gets 0x5300, the next 0x5304, even if
    // the first was closed in between.
    s.next += 4;
    s.open.insert(value);
    *handle = reinterpret_cast<SMS_HANDLE>(value);
    if (message_available != nullptr) {
        *message_available = nullptr;  // a sender is never told of arrivals
    }
    return S_OK;
}

HRESULT SmsClose(SMS_HANDLE handle) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Unknown handles are refused before the fault check, so an injected close fault applies only
    // to open handles. A failed close leaves the handle open and usable.
    const auto it = s.open.find(reinterpret_cast<UINT_PTR>(handle));
    if (it == s.open.end()) {
        return E_INVALIDARG;
    }
    if (FAILED(s.faults.close)) {
        return s.faults.close;
    }
    s.open.erase(it);
    return S_OK;
}

HRESULT SmsSendMessage(SMS_HANDLE handle, const SMS_ADDRESS* smsc, const SMS_ADDRESS* destination,
                       const SYSTEMTIME* validity, const BYTE* data, DWORD data_size,
                       const BYTE* provider_data, DWORD provider_data_size,
                       SMS_DATA_ENCODING encoding, DWORD options, SMS_MESSAGE_ID* message_id) {
    {
        // The lock is held only for the handle check. It is released before validation and the
        // database write, so sends do not block opens and closes.
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.open.contains(reinterpret_cast<UINT_PTR>(handle))) {
            return E_INVALIDARG;
        }
    }
    // data may be null only when data_size is zero. provider_data_size must lie between the shared
    // base of the structure and its full size.
    if (destination == nullptr || !KnownAddressType(destination->smsatAddressType) ||
        (data == nullptr && data_size != 0) || provider_data == nullptr ||
        provider_data_size < kTextProviderDataBase ||
        provider_data_size > sizeof(TEXT_PROVIDER_SPECIFIC_DATA) || encoding > SMSDE_UCS2 ||
        options > SMS_OPTION_DELIVERY_NO_RETRY) {
        return E_INVALIDARG;
    }
    platform::sms::OutboxMessage message;
    message.protocol = SMS_MSGTYPE_TEXT;
    message.address_type = destination->smsatAddressType;
    // An address with no terminator inside the field is a malformed argument (E_INVALIDARG). An
    // empty destination gets SMS_E_DESTINATION instead.
    const auto address = AddressText(*destination);
    if (!address) {
        return E_INVALIDARG;
    }
    if (address->empty()) {
        return SMS_E_DESTINATION;
    }
    message.address = *address;
    // Unlike the destination, an empty service centre is refused as E_INVALIDARG. Without an smsc,
    // the message keeps its default-centre setting.
    if (smsc != nullptr) {
        const auto centre = AddressText(*smsc);
        if (!KnownAddressType(smsc->smsatAddressType) || !centre || centre->empty()) {
            return E_INVALIDARG;
        }
        message.default_service_centre = false;
        message.service_centre_type = smsc->smsatAddressType;
        message.service_centre = *centre;
    }
    if (validity != nullptr) {
        message.validity = *validity;
    }

    // The provider data as far as the caller's structure goes; the rest reads as zero.
    TEXT_PROVIDER_SPECIFIC_DATA text_data{};
    // Copies at most sizeof(TEXT_PROVIDER_SPECIFIC_DATA) bytes, because sizes above that were
    // refused earlier.
    std::memcpy(&text_data, provider_data, provider_data_size);
    // These checks run on the zero-filled copy, so fields a shorter structure leaves out are
    // checked as zero.
    if ((text_data.dwMessageOptions & ~kKnownMessageOptions) != 0 ||
        text_data.psMessageClass > PS_MESSAGE_CLASSUNSPECIFIED ||
        text_data.psReplaceOption > PSRO_DEPERSONALIZATION ||
        text_data.dwHeaderDataSize > SMS_DATAGRAM_SIZE) {
        return E_INVALIDARG;
    }
    // Text is UTF-16: a byte count that splits a character is refused.
    if (data_size % sizeof(WCHAR) != 0) {
        return SMS_E_INVALIDDATA;
    }
    // The limit counts bytes, not characters, and is checked only after the even-count check: 1
    // byte gives SMS_E_INVALIDDATA rather than SMS_E_TOOMUCHDATA.
    if (data_size > SMS_MAX_MESSAGE_DATA) {
        return SMS_E_TOOMUCHDATA;
    }
    if (data_size != 0) {
        message.data.assign(data, data + data_size);
    }
    message.encoding = encoding;
    message.options = options;
    message.message_options = text_data.dwMessageOptions;
    message.message_class = text_data.psMessageClass;
    message.replace_option = text_data.psReplaceOption;
    // Copies dwHeaderDataSize bytes of the header, which was checked above to be no more than
    // SMS_DATAGRAM_SIZE.
    message.header.assign(text_data.pbHeaderData,
                          text_data.pbHeaderData + text_data.dwHeaderDataSize);

    // On a storage failure, the reason goes to the device log, the caller gets only E_FAIL and
    // *message_id is left untouched.
    const auto id = platform::sms::AddToOutbox(message);
    if (!id) {
        platform::AppendDeviceLog("SMS not sent: " + id.error());
        return E_FAIL;
    }
    // The count is in UTF-16 code units: 4 bytes of "hi" log 2, and a character outside the BMP
    // counts as 2.
    platform::AppendDeviceLog("SMS " + std::to_string(*id) + " to " +
                              platform::Utf16ToUtf8(message.address) + ": " +
                              std::to_string(data_size / sizeof(WCHAR)) + " characters");
    if (message_id != nullptr) {
        *message_id = *id;
    }
    return S_OK;
}

namespace platform::sms {

// Replaces every fault at once, so setting one fault clears any other. A default-constructed
// value, as the tests' TearDown passes, removes all injected failures.
void SetFaults(const Faults& faults) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.faults = faults;
}

}  // namespace platform::sms

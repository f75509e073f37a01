// Short messages: sending through the device's SMS centre.
//
// SmsOpen/SmsSendMessage/SmsClose with the handheld's names and parameters. A sent message goes
// to the device's outbox (<root>/sms.db) with every parameter it was sent with, where every
// process of the device and the device's tools read it back (platform::sms::Outbox).
// The text provider "Microsoft Text SMS Protocol" is the one provider, opened for sending.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/time.h"
#include "platform/types.h"

using SMS_HANDLE = HANDLE;
using SMS_MESSAGE_ID = DWORD;

// The text provider.
#define SMS_MSGTYPE_TEXT u"Microsoft Text SMS Protocol"

// SmsOpen modes.
inline constexpr DWORD SMS_MODE_RECEIVE = 0x00000001;
inline constexpr DWORD SMS_MODE_SEND = 0x00000002;

inline constexpr std::size_t SMS_MAX_ADDRESS_LENGTH = 256;  // characters, terminator included
inline constexpr std::size_t SMS_DATAGRAM_SIZE = 140;

enum SMS_ADDRESS_TYPE : DWORD {
    SMSAT_UNKNOWN = 0,
    SMSAT_INTERNATIONAL = 1,
    SMSAT_NATIONAL = 2,
    SMSAT_NETWORKSPECIFIC = 3,
    SMSAT_SUBSCRIBER = 4,
    SMSAT_ALPHANUMERIC = 5,
    SMSAT_ABBREVIATED = 6,
};

struct SMS_ADDRESS {
    SMS_ADDRESS_TYPE smsatAddressType;
    WCHAR ptsAddress[SMS_MAX_ADDRESS_LENGTH];
};
using LPSMS_ADDRESS = SMS_ADDRESS*;

enum SMS_DATA_ENCODING : DWORD {
    SMSDE_OPTIMAL = 0,
    SMSDE_GSM = 1,
    SMSDE_UCS2 = 2,
};

// SmsSendMessage options.
inline constexpr DWORD SMS_OPTION_DELIVERY_NONE = 0x00000000;
inline constexpr DWORD SMS_OPTION_DELIVERY_NO_RETRY = 0x00000001;

// Text provider data.
inline constexpr DWORD PS_MESSAGE_OPTION_NONE = 0x00000000;
inline constexpr DWORD PS_MESSAGE_OPTION_REPLYPATH = 0x00000001;
inline constexpr DWORD PS_MESSAGE_OPTION_STATUSREPORT = 0x00000002;
inline constexpr DWORD PS_MESSAGE_OPTION_DISCARD = 0x00000004;

enum PROVIDER_SPECIFIC_MESSAGE_CLASS : DWORD {
    PS_MESSAGE_CLASS0 = 0,
    PS_MESSAGE_CLASS1 = 1,
    PS_MESSAGE_CLASS2 = 2,
    PS_MESSAGE_CLASS3 = 3,
    PS_MESSAGE_CLASSUNSPECIFIED = 4,
};

enum PROVIDER_SPECIFIC_REPLACE_OPTION : DWORD {
    PSRO_NONE = 0,
    PSRO_REPLACE_TYPE1 = 1,
    PSRO_REPLACE_TYPE2 = 2,
    PSRO_REPLACE_TYPE3 = 3,
    PSRO_REPLACE_TYPE4 = 4,
    PSRO_REPLACE_TYPE5 = 5,
    PSRO_REPLACE_TYPE6 = 6,
    PSRO_REPLACE_TYPE7 = 7,
    PSRO_RETURN_CALL = 8,
    PSRO_DEPERSONALIZATION = 9,
};

struct TEXT_PROVIDER_SPECIFIC_DATA {
    DWORD dwMessageOptions;
    PROVIDER_SPECIFIC_MESSAGE_CLASS psMessageClass;
    PROVIDER_SPECIFIC_REPLACE_OPTION psReplaceOption;
    DWORD dwHeaderDataSize;
    BYTE pbHeaderData[SMS_DATAGRAM_SIZE];
    BOOL fMessageContainsEMSHeaders;
    DWORD dwProtocolID;
};

// Errors of the SMS services (facility 0x200).
inline constexpr HRESULT SMS_E_INVALIDPROTOCOL = static_cast<HRESULT>(0x82000001u);
inline constexpr HRESULT SMS_E_TOOMUCHDATA = static_cast<HRESULT>(0x82000100u);
inline constexpr HRESULT SMS_E_INVALIDDATA = static_cast<HRESULT>(0x82000101u);
inline constexpr HRESULT SMS_E_DESTINATION = static_cast<HRESULT>(0x8200020Bu);
inline constexpr HRESULT SMS_E_RADIOUNAVAILABLE = static_cast<HRESULT>(0x8200020Du);

// The most message data one send takes (255 parts of 140 bytes).
inline constexpr DWORD SMS_MAX_MESSAGE_DATA = 255 * SMS_DATAGRAM_SIZE;

// Opens the provider. Only SMS_MODE_SEND is offered (E_NOTIMPL for receiving); the
// message-available event is for receivers and may be null. S_OK and a handle, or an error with
// the handle left as it was.
HRESULT SmsOpen(LPCWSTR protocol, DWORD modes, SMS_HANDLE* handle, HANDLE* message_available);

// Sends one message: it is in the outbox when S_OK returns, with a new message identifier.
// `smsc` null means the default service centre; `validity` null means the network's default.
// The text provider takes TEXT_PROVIDER_SPECIFIC_DATA and UTF-16 text (an even byte count).
HRESULT SmsSendMessage(SMS_HANDLE handle, const SMS_ADDRESS* smsc, const SMS_ADDRESS* destination,
                       const SYSTEMTIME* validity, const BYTE* data, DWORD data_size,
                       const BYTE* provider_data, DWORD provider_data_size,
                       SMS_DATA_ENCODING encoding, DWORD options, SMS_MESSAGE_ID* message_id);

HRESULT SmsClose(SMS_HANDLE handle);

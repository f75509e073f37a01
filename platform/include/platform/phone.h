// The phone: placing calls, the device's own number and its call log.
//
// The call log (<root>/phone.db) holds every incoming call with its outcome and every number
// dialled with PhoneMakeCall; every process of the device and its tools read the same log.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

struct PHONEMAKECALLINFO {
    DWORD cbSize;  // sizeof(PHONEMAKECALLINFO)
    DWORD dwFlags;
    PCWSTR pszDestAddress;
    PCWSTR pszAppName;  // reserved: null
    PCWSTR pszCalledParty;
    PCWSTR pszComment;  // reserved: null
};

inline constexpr DWORD PMCF_DEFAULT = 0x00000001;
inline constexpr DWORD PMCF_PROMPTBEFORECALLING = 0x00000002;
inline constexpr std::size_t TAPIMAXDESTADDRESSSIZE = 80;  // characters, terminator included
inline constexpr std::size_t TAPIMAXCALLEDPARTYSIZE = 40;

// Dials pszDestAddress as written (the number is not checked) and records it in the call log.
// 0 on success; E_INVALIDARG for a bad record, E_NOTIMPL for PMCF_PROMPTBEFORECALLING (this
// device has nobody to ask), E_FAIL when the log cannot be written. A called-party name longer
// than TAPIMAXCALLEDPARTYSIZE - 1 characters is cut.
LONG PhoneMakeCall(PHONEMAKECALLINFO* info);

// UTF-16 string helpers.
//
// WCHAR is char16_t, so the C library's wcs* functions (which take 32-bit wchar_t on Linux) do
// not apply. The suite uses the platform's own lstr* family instead, and the device's tools
// convert at the boundary to UTF-8.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/types.h"

// Length in characters, without the terminator. A null string has length 0.
int lstrlenW(LPCWSTR text);
// Ordinal comparison (<0, 0, >0); null sorts as the empty string.
int lstrcmpW(LPCWSTR a, LPCWSTR b);
// Ordinal comparison ignoring the case of ASCII letters.
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
// Copies at most max-1 characters and always terminates (when max > 0). Returns dest.
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int max);

// printf-style formatting into UTF-16 text. Conversions: %s (WCHAR text), %S (char text; %hs and
// %ls pick the width explicitly), %c and %C, %d %i %u %x %X (32-bit; %I64d, %lld and friends take
// 64 bits), %%; flags '-' and '0', a width and a precision ("%.5s", "%5.3d"). A null text prints
// "(null)"; an unknown conversion is copied as written. As on the handheld, wsprintfW stores at
// most 1024 characters including the terminator, and returns the number stored without it.
int wsprintfW(LPWSTR out, LPCWSTR format, ...);
int wvsprintfW(LPWSTR out, LPCWSTR format, va_list args);

// The bounded form: never writes past `size` characters and always terminates (size > 0).
// S_OK, STRSAFE_E_INSUFFICIENT_BUFFER (the text was cut to fit), or STRSAFE_E_INVALID_PARAMETER
// (no buffer, size 0 or above STRSAFE_MAX_CCH).
inline constexpr std::size_t STRSAFE_MAX_CCH = 2147483647;
inline constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
inline constexpr HRESULT STRSAFE_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80070057u);
HRESULT StringCchPrintfW(LPWSTR dest, std::size_t size, LPCWSTR format, ...);
HRESULT StringCchVPrintfW(LPWSTR dest, std::size_t size, LPCWSTR format, va_list args);

// Conversions between UTF-16 and a code page; the handheld's programs use CP_UTF8. A length of -1
// takes the text up to and with its terminator; an output size of 0 asks for the size needed.
// Invalid sequences become U+FFFD. 0 with the last error on failure: ERROR_INVALID_PARAMETER (no
// text, a length of 0, another code page, flags, or a default character with CP_UTF8),
// ERROR_INSUFFICIENT_BUFFER (the output does not fit; what was written is not to be used).
inline constexpr UINT CP_UTF8 = 65001;
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, char* out,
                        int out_size, const char* default_char, BOOL* used_default_char);
int MultiByteToWideChar(UINT code_page, DWORD flags, const char* text, int length, LPWSTR out,
                        int out_size);

/*
 * Converts text for debugger output: ToUtf8 turns UTF-16 into UTF-8, and DebugLine appends CRLF,
 * converts back to UTF-16 and sends it with OutputDebugStringW. Each conversion first queries the
 * size, then converts.
 */
#include "debug_text.h"

#include <string>

#include "platform/debug.h"
#include "platform/strings.h"

namespace sms_qz {

std::string ToUtf8(std::u16string_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    // An explicit length is passed, so size counts no terminator and none is stored.
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

void DebugLine(std::string_view utf8) {
    const std::string line = std::string(utf8) + "\r\n";
    const int size = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
    // With length -1, the count includes the terminator, so text ends with a zero unit.
    std::u16string text(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, text.data(), size);
    OutputDebugStringW(text.c_str());
}

}  // namespace sms_qz

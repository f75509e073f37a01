/*
 * Formats one audit line, ends it with a carriage return and line feed, and writes it to the
 * debugger output.
 */
#include "shared/audit_line.h"

#include <cstdarg>

#include "platform/debug.h"
#include "platform/strings.h"

void AuditLine(LPCWSTR format, ...) {
    constexpr int kLineChars = 255;
    WCHAR line[kLineChars + 3] = {};
    va_list args;
    va_start(args, format);
    // The count of 256 holds 255 characters and a terminator, which leaves room for the two
    // line-end characters.
    StringCchVPrintfW(line, kLineChars + 1, format, args);
    va_end(args);
    const int length = lstrlenW(line);
    line[length] = u'\r';
    line[length + 1] = u'\n';
    line[length + 2] = 0;
    OutputDebugStringW(line);
}

#include "event_command_line.h"

#include <cstring>

#include "platform/strings.h"

namespace {

template <int N>
int Length(const WCHAR (&buffer)[N]) {
    return lstrlenW(buffer);
}

// Appends one character unless the buffer is full (its last element stays the terminator).
template <int N>
void Append(WCHAR (&buffer)[N], WCHAR c) {
    const int length = Length(buffer);
    if (length < N - 1) {
        buffer[length] = c;
        buffer[length + 1] = 0;
    }
}

}  // namespace

void ParseEventCommandLine(LPCWSTR line, EventCommandLine* parsed) {
    std::memset(parsed, 0, sizeof(*parsed));
    lstrcpynW(parsed->commandLine, line, 50);
    const WCHAR* text = parsed->commandLine;

    for (int i = 0; text[i] != 0 && text[i] != u' ' && text[i] != u'\n' && text[i] != u'/'; ++i) {
        Append(parsed->eventWord, text[i]);
    }

    // Device action and prefix: "AppRunDeviceChange /ADD DSK1:". Several slashes append to the
    // action; the scan stops once the action is longer than any word it is compared with.
    for (int i = 0; text[i] != 0 && Length(parsed->deviceAction) <= 3; ++i) {
        if (text[i] != u'/') {
            continue;
        }
        for (++i; text[i] != 0 && text[i] != u' '; ++i) {
            Append(parsed->deviceAction, text[i]);
        }
        if (text[i] == u' ') {
            std::memset(parsed->devicePrefix, 0, sizeof(parsed->devicePrefix));
            lstrcpynW(parsed->devicePrefix, text + i + 1, 4);
        } else {
            break;  // the line ended inside the action word
        }
    }

    // Notification name: /notify "WirelessModeoff".
    for (int i = 0; text[i] != 0 && Length(parsed->notificationName) <= 2; ++i) {
        if (text[i] != u'"') {
            continue;
        }
        for (++i; text[i] != 0 && text[i] != u'"'; ++i) {
            Append(parsed->notificationName, text[i]);
        }
        if (text[i] == 0) {
            break;
        }
    }
}

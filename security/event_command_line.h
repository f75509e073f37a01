// The notification system's command line, taken apart the way Zadedodu needs it.
//
// Every buffer has the fixed capacity the program has always used; text that would not fit is
// cut, never written past the buffer (the notification system never sends more than 49
// characters, but a hand-typed start might).
#pragma once

#include "platform/types.h"

struct EventCommandLine {
    WCHAR commandLine[50];       // the whole line as received
    WCHAR eventWord[50];         // up to the first blank, line feed or "/"
    WCHAR deviceAction[10];      // the word after a "/", e.g. "ADD", "REMOVE"
    WCHAR devicePrefix[10];      // the three characters after that word's blank, e.g. "DSK"
    WCHAR notificationName[25];  // the text between the first pair of double quotes
};

// Fills every buffer of `parsed` (each zero-filled first). A null line parses as empty.
void ParseEventCommandLine(LPCWSTR line, EventCommandLine* parsed);

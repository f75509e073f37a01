// Debugger output and breaks, and the debug check the suite's libraries use.
//
// OutputDebugStringW writes the text to standard error and to the device log. DebugBreak stops in
// the debugger when one is attached (a tracer on this process) and otherwise simply returns, so a
// failed debug check never ends a program on a device without a debugger.
#pragma once

#include <string>

#include "platform/types.h"

void OutputDebugStringW(LPCWSTR text);
void DebugBreak();
// Whether a debugger is attached to this process.
BOOL IsDebuggerPresent();

// The debug check's report: writes
//   "<module>: DEBUGCHK failed in file <file> at line <line> \r\n"
// to the debugger output and breaks into an attached debugger. `module` is the name the module
// gives its debug zone, "Unknown" when it has none; `file` is the source name without folder.
void DebugCheckFailed(LPCWSTR module, LPCWSTR file, int line);

// Checks `condition` and reports a failure as above, with the module name "Unknown".
#define DEBUGCHK_AT(condition, file, line)                \
    do {                                                  \
        if (!(condition)) {                               \
            DebugCheckFailed(u"Unknown", (file), (line)); \
        }                                                 \
    } while (0)

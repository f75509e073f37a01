// The suite's audit trail: one line of debugger output for each thing that changes who may use
// the device (a lock asked for or shown, a wrong password, an unlock, an acknowledgement sent),
// which the device keeps in its log. A line names reasons, counts and numbers, never a password
// or a message's text.
#pragma once

#include "platform/types.h"

// Formats as StringCchPrintfW does (cut to one line of 255 characters) and writes the line.
void AuditLine(LPCWSTR format, ...);

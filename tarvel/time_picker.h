// The auto-lock time picker (template 127): the daily time of the "On Time" lock. On OK it stores
// Hour, Minuit and AMPM and arms the event-trigger program for the next occurrence of that time.
#pragma once

#include "platform/types.h"
#include "platform/user.h"

INT_PTR TimePickerDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

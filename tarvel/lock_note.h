// The lock note editor (template 131), which the main dialog opens beside "Show Message", and the
// When Locked page (126) of the configuration sheet.
#pragma once

#include "platform/types.h"
#include "platform/user.h"

// 1 when the lock note editor was last left with Cancel.
extern DWORD NoteCancelled;

INT_PTR LockNoteDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR WhenLockedPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

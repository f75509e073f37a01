// Remote lock configuration: the Remote Lock Settings dialog (template 114) the Lock Criteria
// page opens, and the two dialogs it opens, the remote request filter (122) and Lost and Found
// (139). Each stores its own values on its own OK.
#pragma once

#include "platform/types.h"
#include "platform/user.h"

INT_PTR RemoteLockDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR RemoteFilterDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR LostAndFoundDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
